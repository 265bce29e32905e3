// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_MSG_CATALOG_H
#define ZEQ_MSG_CATALOG_H

#include "ZEQUnicodeString.h"

#include <functional>
#include <map>
#include <string>

/// The host's message catalogs: texts by catalog name and message key.
class ZEQMsgCatalog {
public:
  /// Found by a key's text as given, without building a string for it.
  using Texts = std::map<std::string, ZEQUnicodeString, std::less<>>;
  /// Fills the texts of one catalog on its first use.
  using Loader = std::function<void(const std::string& catalog, Texts& texts)>;

  /// The catalog's message for `key`, else `defaultText`. Parameters replace
  /// the markers "/p1" to "/p9" of the message literally; nothing in a
  /// message is ever interpreted as a format. `reserved` is not used.
  static ZEQUnicodeString BuildMessage(const char* catalog, const char* key,
                                       const ZEQUnicodeString* parameters, int parameterCount,
                                       const ZEQUnicodeString& defaultText,
                                       void* reserved = nullptr);

  // Host side.
  /// Makes `catalog` answer `key` with `text` from now on.
  static void SetMessage(const std::string& catalog, const std::string& key,
                         const ZEQUnicodeString& text);
  /// The loader that fills a catalog on its first use; empty for none.
  static void SetLoader(Loader loader);
  /// Forgets every catalog and the loader.
  static void Clear();
};

#endif
