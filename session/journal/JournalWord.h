// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_JOURNAL_WORD_H
#define ZEQ_HOST_JOURNAL_WORD_H

#include <string>

/// One word of a journal line, after its quotes are removed.
struct JournalWord {
  /// The whole word: `name="Engine block"` gives `name=Engine block`.
  std::string text;
  /// Some of the word was in quotes: a quoted word is never a keyword, so
  /// `"in"` and `"-"` can name components.
  bool quoted = false;
  /// The word is an option NAME=VALUE: an '=' outside quotes follows a
  /// name written without quotes.
  bool isOption = false;
  std::string optionName;
  std::string optionValue;

  /// True for the unquoted keyword `keyword`.
  bool Is(const char* keyword) const { return !quoted && !isOption && text == keyword; }
};

#endif
