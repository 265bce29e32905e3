// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SHELL_H
#define ZEQ_HOST_SHELL_H

#include "ShellHistory.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

class HostSession;
class SessionJournal;

/// The interactive shell: reads commands one at a time, carries each out at
/// once, and prints errors without ending the session. On a terminal it
/// shows a prompt, edits lines and keeps their history (libedit), answers
/// `help`, and renders the status bar after each command.
class Shell {
public:
  struct Style {
    bool terminal = false; ///< prompt, line editing and status line
    bool colour = false;   ///< colours in the status line and errors
    bool echo = false;     ///< print each line as "+ LINE" before its output
    /// Run returns the status of the last command that failed, as a journal
    /// would (for input that is not a terminal: a script sees its failures).
    bool failureStatus = false;
    /// On a terminal, the file the line history is read from and kept in
    /// (at most HistoryLimit lines); empty: none is kept.
    std::string historyFile;
    /// How long a line waits for the lock of the history's folder.
    int historyWaitMilliseconds = ShellHistory::DefaultLockWaitMilliseconds;
    /// Without a terminal, the descriptor the input is read from, so that
    /// the wait for the next line also serves the store (-1: none to wait on).
    int inputDescriptor = -1;
  };
  static constexpr int HistoryLimit = 1000;

  Shell(SessionJournal& journal, std::istream& in, std::ostream& out, std::ostream& err,
        Style style);

  /// Runs until `quit` or the end of the input, then ends the session.
  /// Ctrl-C drops the line being typed, or interrupts the command running.
  /// Returns the exit status: 0, or with failureStatus that of the last
  /// command that failed.
  int Run();

  /// The status bar in one line, every text from data escaped: the combo's
  /// selected line, its place, and the current window.
  std::string StatusLine() const;

  /// The watcher of the history other programs record; null when there is
  /// none to follow.
  HostSession& Session() const { return session_; }
  /// While the prompt waits: takes in what other programs recorded, and
  /// when the combo changed shows the status line again, the prompt and the
  /// line being typed below it.
  void TakeInWhilePrompting();

  /// The words that may complete `partial` as word `index` (from 0) of a
  /// line that starts with `before`: command names, then the windows,
  /// components and option names that fit.
  std::vector<std::string> Completions(const std::vector<std::string>& before,
                                       const std::string& partial) const;

private:
  bool ReadLine(std::string& line);
  void AwaitInput();
  /// Tells once that the history cannot be kept, and why.
  void RefuseHistory(const std::string& problem);
  std::string Paint(const std::string& text, const char* colour) const;
  /// After a command whose wait a Ctrl-C cancelled: `what` happened (the
  /// line CommandInterrupt gives); nothing when it is empty.
  void TellInterrupted(const std::string& what);

  SessionJournal& journal_;
  HostSession& session_;
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  Style style_;
  bool historyRefused_ = false;
  bool lineTooLong_ = false; // the line read was longer than may be kept
};

#endif
