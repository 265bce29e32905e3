// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_JOURNAL_ARGUMENTS_H
#define ZEQ_HOST_JOURNAL_ARGUMENTS_H

#include "JournalLanguage.h"

#include <map>
#include <string>
#include <vector>

/// The words after a command's name, checked as its entry in the language
/// says: positional words, numbers, and the options of its form, each
/// allowed once. Every check throws CommandError naming the word and, where
/// it helps, the command's usage.
class JournalArguments {
public:
  using Words = JournalLanguage::Words;

  /// The options of `form` from word `from` on; the words before are
  /// checked by the handler.
  JournalArguments(const Words& args, std::size_t from, const JournalLanguage::Form& form,
                   const char* usage);

  bool Has(const std::string& option) const { return values_.count(option) != 0; }
  const std::string& Value(const std::string& option) const { return values_.at(option); }

  [[noreturn]] static void Usage(const char* usage);
  /// A positional word: an option where a plain word is due is an error.
  static const std::string& Plain(const JournalWord& word, const char* usage);
  /// An identifier the journal chooses: any text but the empty one.
  static const std::string& Identifier(const JournalWord& word, const char* usage);
  /// Every number of the language is written in decimal: an optional '-',
  /// then digits, nothing else ("+1", "0x10", "1e3", " 1" are refused).
  /// A whole number from `low` to `high`; `what` says which.
  static long long Number(const JournalWord& word, long long low, long long high, const char* what);
  /// A number of seconds from 0 to `high`, which may go on with '.' and
  /// digits (2.5); `text` is an option's value. `what` says which.
  static double Seconds(const std::string& text, double high, const char* what);

private:
  std::map<std::string, std::string> values_;
};

#endif
