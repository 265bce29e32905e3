// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_JOURNAL_READER_H
#define ZEQ_HOST_JOURNAL_READER_H

#include "JournalLine.h"

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <vector>

/// Reads a journal a line at a time, checking each line as it comes, so
/// that memory stays within a few times the longest line however long the
/// journal is. A journal is checked to its end before any of it runs
/// (Open), so that one that is not text is refused as a whole and never
/// half replayed.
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

  /// Reads lines ("\n" or "\r\n"; a UTF-8 byte order mark at the start is
  /// skipped) from `in`, which must outlive the reader.
  explicit JournalReader(std::istream& in);

  /// The next line. False at the end of the journal, or with `problem` set
  /// when the line holds a NUL byte, is not valid UTF-8, is longer than
  /// MaxLineBytes, or cannot be read; reading ends there.
  bool Next(JournalLine& line, Problem& problem);

  /// Splits `content` into lines as Next reads them. False, with `problem`
  /// set, at the first bad line; `lines` is then empty.
  static bool Split(const std::string& content, std::vector<JournalLine>& lines, Problem& problem);

  /// Opens the journal `path` ("-" for `standardInput`) and checks every
  /// line. True with `checked` at its start, ready to be read again: the
  /// file itself when it is a regular one, else (standard input, a pipe) a
  /// temporary copy made while it was checked, as a pipe cannot be read
  /// twice.
  static bool Open(const std::string& path, std::istream& standardInput,
                   std::unique_ptr<std::istream>& checked, Problem& problem);

  /// Reads one line of `in` as it arrives, for readers that carry out each
  /// line at once (the shell fed by a pipe): at most MaxLineBytes and a
  /// '\r' are kept; a longer line is read to its end and dropped, with
  /// `tooLong` set. False at the end of the input.
  static bool ReadLine(std::istream& in, std::string& line, bool& tooLong);

  /// The name a journal goes by in messages: `path`, or "<stdin>" for "-".
  static std::string DisplayName(const std::string& path);

private:
  bool Fill();

  std::istream& in_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  int number_ = 0;
  bool ended_ = false;
};

#endif
