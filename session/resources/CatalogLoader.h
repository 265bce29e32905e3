// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_CATALOG_LOADER_H
#define ZEQ_HOST_CATALOG_LOADER_H

#include "CatalogReader.h"
#include "UserLanguages.h"
#include "ZEQMsgCatalog.h"

#include <string>
#include <vector>

/// Finds the files of a message catalog under the resources folder:
/// FOLDER/catalogs/NAME.catalog holds the default texts, and
/// FOLDER/catalogs/LANGUAGE/NAME.catalog those of a language. The texts of
/// the most wanted language win, key by key, over those of the languages
/// after it and over the default ones. The languages are read from the
/// environment when a catalog is first used, so a session may still choose
/// them before that.
class CatalogLoader {
public:
  CatalogLoader(std::string resourcesFolder, UserLanguages::Lookup environment, Warn warn);

  /// Fills `texts` for `catalog`; a name that is not a plain file name
  /// gives no texts.
  void Load(const std::string& catalog, ZEQMsgCatalog::Texts& texts) const;

  /// The loader for ZEQMsgCatalog::SetLoader; it copies this loader.
  ZEQMsgCatalog::Loader AsLoader() const;

private:
  std::string folder_;
  UserLanguages::Lookup environment_;
  Warn warn_;
};

#endif
