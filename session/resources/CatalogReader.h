// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_CATALOG_READER_H
#define ZEQ_HOST_CATALOG_READER_H

#include "Warn.h"
#include "ZEQMsgCatalog.h"

#include <cstddef>
#include <functional>
#include <string>

/// Reads a message catalog file: UTF-8 text, one message a line,
///
///     # a comment
///     ZEQPLMToolbarImpactHeader.MultiSelection.StartMsg = " élément(s) sélectionné(s)"
///
/// a key (no blanks, '=', '"' or '#'), '=', and the text in double quotes so
/// that leading and trailing spaces survive, with \" \\ \n and \t inside. A
/// comment may follow the text. Texts are kept as they are: nothing in them
/// is ever taken as a format.
class CatalogReader {
public:
  /// The longest text a message may have, in bytes of UTF-8; a longer one is
  /// reported and skipped like any malformed line.
  static constexpr std::size_t MaxTextBytes = 64u << 10;
  /// The largest catalog file read: room for 256 texts of the longest
  /// kind, and a thousand times what the shipped catalogs hold.
  static constexpr std::size_t MaxFileBytes = 16u << 20;

  /// Adds the messages of `content` to `texts`, a later line of the same key
  /// winning. Each malformed line (bad syntax, invalid UTF-8, a NUL byte) is
  /// reported as "NAME:LINE: MESSAGE" and skipped; the rest still loads.
  /// Returns how many messages were read.
  static int Parse(const std::string& content, const std::string& name, ZEQMsgCatalog::Texts& texts,
                   const Warn& warn);

  /// Reads the file `path` and parses it; false, without a warning, when the
  /// file does not exist; false with a warning when it cannot be read, is
  /// not a regular file or is larger than MaxFileBytes.
  static bool Read(const std::string& path, ZEQMsgCatalog::Texts& texts, const Warn& warn);
};

#endif
