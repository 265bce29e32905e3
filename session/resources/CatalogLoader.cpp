// SPDX-License-Identifier: Apache-2.0
#include "CatalogLoader.h"

#include <algorithm>

namespace {
// Layers the files of one catalog into a single map, the default file first and then one file per
// language, later reads replacing equal keys. The name check keeps a catalog name to a single path
// component: `a/b`, `.x` and an empty name load nothing.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}
} // namespace

CatalogLoader::CatalogLoader(std::string resourcesFolder, UserLanguages::Lookup environment,
                             Warn warn)
    : folder_(std::move(resourcesFolder)), environment_(std::move(environment)),
      warn_(std::move(warn)) {}

void CatalogLoader::Load(const std::string& catalog, ZEQMsgCatalog::Texts& texts) const {
  if (!IsPlainName(catalog))
    return;
  const std::string file = catalog + ".catalog";
  // The result is not needed: a missing file just adds no texts, and the languages are still read.
  CatalogReader::Read(folder_ + "/catalogs/" + file, texts, warn_);
  // Least wanted first, so that the most wanted language is read last and wins.
  const std::vector<std::string> languages = UserLanguages::FromEnvironment(environment_);
  for (auto it = languages.rbegin(); it != languages.rend(); ++it)
    CatalogReader::Read(folder_ + "/catalogs/" + *it + "/" + file, texts, warn_);
}

ZEQMsgCatalog::Loader CatalogLoader::AsLoader() const {
  // The returned function owns this copy, so it may outlive the loader it came from.
  CatalogLoader copy = *this;
  return [copy](const std::string& catalog, ZEQMsgCatalog::Texts& texts) {
    copy.Load(catalog, texts);
  };
}
