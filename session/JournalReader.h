// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_JOURNAL_READER_H
#define ZEQ_HOST_JOURNAL_READER_H

#include "JournalLine.h"

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

/// Reads a whole journal before any of it runs, so that a journal that is
/// not text is refused as a whole and never half replayed.
class JournalReader {
public:
  /// The longest line a journal may have, in bytes without its line end. A
  /// journal with a longer line is refused as a whole, and reading stops
  /// there, so that memory stays within a few times this limit.
  static constexpr std::size_t MaxLineBytes = 1u << 20;

  /// What is wrong with a journal: where, and what.
  struct Problem {
    int line = 0; ///< 0 when the journal could not be read at all
    std::string message;
  };

  /// Splits `content` into lines ("\n" or "\r\n"; a UTF-8 byte order mark at
  /// the start is skipped). False, with `problem` set, when a line holds a
  /// NUL byte, is not valid UTF-8 or is longer than MaxLineBytes; `lines` is
  /// then empty.
  static bool Split(const std::string& content, std::vector<JournalLine>& lines, Problem& problem);

  /// Reads the file `path` ("-" for `standardInput`) and splits it.
  static bool Read(const std::string& path, std::istream& standardInput,
                   std::vector<JournalLine>& lines, Problem& problem);

  /// The name a journal goes by in messages: `path`, or "<stdin>" for "-".
  static std::string DisplayName(const std::string& path);
};

#endif
