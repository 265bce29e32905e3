// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SESSION_JOURNAL_H
#define ZEQ_HOST_SESSION_JOURNAL_H

#include <cstddef>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class HostSession;
class JournalInterpreter;
class SessionFrontEnd;

/// The journal language as a front end meets it: journals replayed, lines
/// typed at a shell carried out one at a time, words completed and the
/// commands listed. The reader, the table and the interpreter behind it
/// stay inside the session.
class SessionJournal {
public:
  /// The exit status of a journal that could not be carried out.
  static constexpr int UserError = 2;
  /// The longest line, in bytes without its line end.
  static constexpr std::size_t MaxLineBytes = 1u << 20;

  /// Lines act on `session`, and where a user would use the widgets on
  /// `frontEnd` (null: the session is its own front end). Both must outlive
  /// the journal.
  explicit SessionJournal(HostSession& session, SessionFrontEnd* frontEnd = nullptr);
  ~SessionJournal();
  SessionJournal(const SessionJournal&) = delete;
  SessionJournal& operator=(const SessionJournal&) = delete;

  HostSession& Session() const { return session_; }

  /// Reads and checks every journal first ("-" is `in`), so that a journal
  /// that is not text runs no line at all; then carries out each line. A
  /// line that fails prints "FILE:LINE: error: MESSAGE" on `err`, and the
  /// session ends. With `echo`, each command line is printed on `out` as
  /// "+ LINE" before what it prints. `atEnd` runs when the journals end (at
  /// `quit` or after the last line), before the session ends. Returns 0 or
  /// UserError; the session has ended either way.
  int Replay(const std::vector<std::string>& paths, bool echo, std::istream& in, std::ostream& out,
             std::ostream& err, const std::function<void()>& atEnd = {});

  /// Carries out one line as a shell reads it (without its line end):
  /// `help` is answered on `out`, with `echo` the line is printed there as
  /// "+ LINE" first. Throws CommandError for a line that is not UTF-8 or
  /// holds a NUL, does not parse, names no command (with the likely one
  /// meant) or cannot be carried out.
  void RunLine(const std::string& line, bool echo, std::ostream& out);

  /// Reads one line of `in` as it arrives: at most MaxLineBytes and a '\r'
  /// are kept; a longer line is read to its end and dropped, with `tooLong`
  /// set. False at the end of the input.
  static bool ReadLine(std::istream& in, std::string& line, bool& tooLong);

  /// The words that may complete `partial` as the word after `before`,
  /// sorted: command names, verbs, the session's windows and components and
  /// option names, each where it may stand.
  std::vector<std::string> Completions(const std::vector<std::string>& before,
                                       const std::string& partial) const;
  /// The words of `text`, the start of a line, as the language reads them.
  /// Throws CommandError where a quote is left open.
  static std::vector<std::string> Words(const std::string& text);
  /// `text` as one quoted word, which the language reads back as `text`.
  static std::string Quote(const std::string& text);

  /// The text of `help` (every command, one line each), or of `help
  /// COMMAND`. Throws CommandError for a name that is no command.
  static std::string Help(const std::string& command = "");

private:
  HostSession& session_;
  std::unique_ptr<JournalInterpreter> interpreter_;
};

#endif
