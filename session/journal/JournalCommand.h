// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_JOURNAL_COMMAND_H
#define ZEQ_HOST_JOURNAL_COMMAND_H

#include "JournalWord.h"

#include <cstddef>
#include <string>
#include <vector>

/// One line of a journal split into words.
///
/// Words are separated by blanks (spaces and tabs). Double quotes may enclose
/// all or part of a word, with \" and \\ for a quote and a backslash inside;
/// `#` outside quotes starts a comment that runs to the end of the line.
class JournalCommand {
public:
  /// The most words a line may have: each word costs far more memory than
  /// the byte or two it may take in the line.
  static constexpr std::size_t MaxWords = 4096;

  /// Splits `line` (one line, without its line end). Throws CommandError for
  /// a quote left open, an escape other than \" and \\ inside quotes, or
  /// more than MaxWords words.
  static JournalCommand Parse(const std::string& line);
  /// `text` as a quoted word, which Parse reads back as `text`.
  static std::string Quote(const std::string& text);

  /// True for a blank line or a comment.
  bool IsEmpty() const { return words_.empty(); }
  const std::vector<JournalWord>& Words() const { return words_; }
  /// The command's name, the first word; empty for an empty line.
  const std::string& Name() const;

private:
  std::vector<JournalWord> words_;
};

#endif
