// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_JOURNAL_REPLAY_H
#define ZEQ_HOST_JOURNAL_REPLAY_H

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

class JournalInterpreter;

/// Replays journals in one session, as every host program does, through
/// the interpreter of that session.
class JournalReplay {
public:
  /// The exit status of a journal that could not be carried out.
  static constexpr int UserError = 2;

  /// Reads and checks every journal first ("-" is `in`), so that a journal
  /// that is not text runs no line at all; then carries out each line. A
  /// line that fails prints "FILE:LINE: error: MESSAGE" on `err`, and the
  /// session ends. With `echo`, each command line is printed on `out` as
  /// "+ LINE" before what it prints. `atEnd` runs when the journals end (at
  /// `quit` or after the last line), before the session ends. Returns 0 or
  /// UserError; the session has ended either way.
  static int Run(JournalInterpreter& interpreter, const std::vector<std::string>& paths, bool echo,
                 std::istream& in, std::ostream& out, std::ostream& err,
                 const std::function<void()>& atEnd = {});
};

#endif
