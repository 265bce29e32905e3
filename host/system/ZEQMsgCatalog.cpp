// SPDX-License-Identifier: Apache-2.0
#include "ZEQMsgCatalog.h"

#include "HostMonitor.h"

#include <string_view>

namespace {
struct Catalogs {
  std::map<std::string, ZEQMsgCatalog::Texts, std::less<>> loaded;
  ZEQMsgCatalog::Loader loader;
};

Catalogs& All() {
  static Catalogs* all = new Catalogs;
  return *all;
}

ZEQMsgCatalog::Texts& CatalogNamed(std::string_view name) {
  Catalogs& all = All();
  auto found = all.loaded.find(name);
  if (found != all.loaded.end())
    return found->second;
  const std::string named(name);
  // The entry exists before the loader runs, so a catalog is loaded once even if the loader adds
  // nothing to it. Map nodes do not move, so the reference holds when other catalogs are added.
  ZEQMsgCatalog::Texts& texts = all.loaded[named];
  if (all.loader)
    all.loader(named, texts);
  return texts;
}

ZEQUnicodeString Substitute(const ZEQUnicodeString& message, const ZEQUnicodeString* parameters,
                            int count) {
  if (!parameters || count <= 0)
    return message;
  const ZEQUnicodeView in = message.View();
  std::u16string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // A marker has exactly one digit: "/p12" is parameter 1 followed by "2". With two parameters,
    // "/p1 of /p3" has "/p1" replaced, while "/p3" is above the count and is copied unchanged.
    if (in[i] == u'/' && i + 2 < in.size() && in[i + 1] == u'p' && in[i + 2] >= u'1' &&
        in[i + 2] <= u'9') {
      int n = in[i + 2] - u'0';
      if (n <= count) {
        // Goes straight to the output and is not scanned again, so a "/p2" inside a parameter's
        // text stays as it is.
        out += parameters[n - 1].Units();
        // Together with the loop's own step this passes the marker's three units.
        i += 2;
        continue;
      }
    }
    out.push_back(in[i]);
  }
  return ZEQUnicodeString(out);
}
} // namespace

ZEQUnicodeString ZEQMsgCatalog::BuildMessage(const char* catalog, const char* key,
                                             const ZEQUnicodeString* parameters, int parameterCount,
                                             const ZEQUnicodeString& defaultText, void*) {
  HostMonitor::Report("ZEQMsgCatalog::BuildMessage", [&] {
    return std::vector<std::string>{catalog ? catalog : "(null)", key ? key : "(null)",
                                    std::to_string(parameterCount), defaultText.ConvertToChar()};
  });
  if (!catalog || !key)
    return defaultText;
  const Texts& texts = CatalogNamed(catalog);
  auto found = texts.find(std::string_view(key));
  if (found == texts.end())
    return defaultText;
  return Substitute(found->second, parameters, parameterCount);
}

void ZEQMsgCatalog::SetMessage(const std::string& catalog, const std::string& key,
                               const ZEQUnicodeString& text) {
  // CatalogNamed runs the loader first on a catalog's first use, so this text replaces a loaded
  // one and is not overwritten by it later.
  CatalogNamed(catalog)[key] = text;
}

void ZEQMsgCatalog::SetLoader(Loader loader) {
  // Affects only catalogs not yet used; those already in the map are not filled again.
  All().loader = std::move(loader);
}

void ZEQMsgCatalog::Clear() {
  All().loaded.clear();
  All().loader = nullptr;
}
