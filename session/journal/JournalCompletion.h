// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_JOURNAL_COMPLETION_H
#define ZEQ_HOST_JOURNAL_COMPLETION_H

#include "JournalLanguage.h"

#include <string>
#include <vector>

/// What the shell offers to complete a word, read from the language's
/// table: command names, verbs, windows, components and option names, each
/// where it may stand.
class JournalCompletion {
public:
  /// The words that may complete `partial` as the word after `before`,
  /// sorted, from the `windows` and `components` given where those stand.
  static std::vector<std::string> Completions(const std::vector<std::string>& before,
                                              const std::string& partial,
                                              const std::vector<std::string>& windows,
                                              const std::vector<std::string>& components);

private:
  /// Completions before they are matched with what is typed.
  static std::vector<std::string> Candidates(const std::vector<std::string>& before,
                                             const std::vector<std::string>& windows,
                                             const std::vector<std::string>& components);
  /// What completion offers for a word that stands for `argument`.
  static std::vector<std::string> Offered(JournalLanguage::Argument argument,
                                          const std::vector<std::string>& windows,
                                          const std::vector<std::string>& components);
};

#endif
