// SPDX-License-Identifier: Apache-2.0
#include "Shell.h"

#include "ComboView.h"
#include "CommandError.h"
#include "CommandInterrupt.h"
#include "EndingSignals.h"
#include "HostSession.h"
#include "KeyWaitSignal.h"
#include "SessionJournal.h"
#include "ShellHistory.h"
#include "TerminalResize.h"
#include "TextEscaper.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include <editline/readline.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
const char* const Bold = "1";
const char* const Cyan = "36";
const char* const Red = "31";
const char* const Dim = "2";

// The shell that libedit's callbacks serve, and what Ctrl-C did.
Shell* Active = nullptr;
volatile std::sig_atomic_t Interrupted = 0;
// The signal mask while the shell waits for a key: SIGINT (and SIGWINCH) open.
// Everywhere else SIGINT stays blocked, so a Ctrl-C can only land inside that
// wait, where it is seen, never between the check and the read, where it would
// be lost; one typed during a command is taken by the waits that ask for it.
sigset_t KeyWaitMask;
std::vector<std::string> Candidates;
std::size_t NextCandidate = 0;

void OnInterrupt(int) {
  Interrupted = 1;
}

// libedit's source of keys. A Ctrl-C ends the line as Enter would; the
// caller sees the mark and drops what was typed.
int ReadKey(FILE* in) {
  const int fd = fileno(in);
  for (;;) {
    if (Interrupted)
      return '\n';
    TerminalResize::Follow();
    // The history other programs record comes in while the prompt waits.
    HostSession* session = Active ? &Active->Session() : nullptr;
    pollfd ready[2] = {{fd, POLLIN, 0},
                       {session ? session->StoredChangesDescriptor() : -1, POLLIN, 0}};
    const int wait = session ? session->StoredChangesWaitMilliseconds() : -1;
    const timespec step = {wait / 1000, (wait % 1000) * 1000000L};
    const int got = ppoll(ready, 2, wait >= 0 ? &step : nullptr, &KeyWaitMask);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return EOF;
    if (!ready[0].revents) {
      Active->TakeInWhilePrompting();
      continue;
    }
    unsigned char key = 0;
    const ssize_t read = ::read(fd, &key, 1);
    if (read == 1)
      return key;
    if (read < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    return EOF;
  }
}

char* NextCompletion(const char*, int state) {
  if (state == 0)
    NextCandidate = 0;
  if (NextCandidate >= Candidates.size())
    return nullptr;
  return strdup(Candidates[NextCandidate++].c_str());
}

// The word being typed as the language reads it: bare, or opened by a quote
// inside which \" and \\ stand for " and \. False when a quote closes in it.
bool ReadPartial(const std::string& typed, std::string& partial, bool& quoted) {
  quoted = !typed.empty() && typed.front() == '"';
  partial.clear();
  for (std::size_t i = quoted ? 1 : 0; i < typed.size(); ++i) {
    char c = typed[i];
    if (c == '"')
      return false;
    if (quoted && c == '\\' && i + 1 < typed.size())
      c = typed[++i];
    partial += c;
  }
  return true;
}

// `text` as one word of a line: bare where the language reads it back whole,
// else quoted (a name with a blank would otherwise be two words).
std::string AsWord(const std::string& text, bool quote) {
  if (!quote && !text.empty() && text.find_first_of(" \t\"\\#") == std::string::npos)
    return text;
  return SessionJournal::Quote(text);
}

char** Complete(const char* text, int start, int) {
  rl_attempted_completion_over = 1; // never file names
  if (!Active)
    return nullptr;
  std::vector<std::string> before;
  std::string partial;
  bool quoted = false;
  try {
    before = SessionJournal::Words(std::string(rl_line_buffer, static_cast<std::size_t>(start)));
  } catch (const CommandError&) {
    return nullptr; // inside a quote that holds a blank: no word to complete
  }
  if (!ReadPartial(text, partial, quoted))
    return nullptr;
  Candidates.clear();
  for (const std::string& word : Active->Completions(before, partial))
    Candidates.push_back(AsWord(word, quoted));
  // An option that takes a value goes on with it, not with a blank.
  rl_completion_append_character =
      Candidates.size() == 1 && Candidates.front().back() == '=' ? '\0' : ' ';
  return Candidates.empty() ? nullptr : rl_completion_matches(text, NextCompletion);
}
} // namespace

Shell::Shell(SessionJournal& journal, std::istream& in, std::ostream& out, std::ostream& err,
             Style style)
    : journal_(journal), session_(journal.Session()), in_(in), out_(out), err_(err), style_(style) {
}

void Shell::RefuseHistory(const std::string& problem) {
  if (historyRefused_)
    return;
  historyRefused_ = true;
  err_ << "warning: cannot keep the history in " << TextEscaper::EscapeControls(style_.historyFile)
       << ": " << TextEscaper::EscapeControls(problem) << '\n';
}

std::string Shell::Paint(const std::string& text, const char* colour) const {
  if (!style_.colour)
    return text;
  return std::string("\033[") + colour + "m" + text + "\033[0m";
}

bool Shell::ReadLine(std::string& line) {
  lineTooLong_ = false;
  if (!style_.terminal) {
    AwaitInput();
    return SessionJournal::ReadLine(in_, line, lineTooLong_);
  }
  for (;;) {
    // libedit writes the prompt itself: what is buffered must come out first.
    out_.flush();
    err_.flush();
    Interrupted = 0;
    // libedit shows the prompt before it sets the terminal up for editing,
    // and a key typed in between would meet the terminal's line mode (a
    // Ctrl-D there vanishes): keys go one by one from before the prompt on.
    termios before;
    const bool keyByKey = tcgetattr(STDIN_FILENO, &before) == 0;
    if (keyByKey) {
      termios keys = before;
      keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      keys.c_cc[VMIN] = 1;
      keys.c_cc[VTIME] = 0;
      tcsetattr(STDIN_FILENO, TCSANOW, &keys);
    }
    char* read = readline("zeq> ");
    if (keyByKey)
      tcsetattr(STDIN_FILENO, TCSANOW, &before);
    if (Interrupted) {
      std::free(read); // Ctrl-C: the line is dropped, the shell goes on
      continue;
    }
    if (!read) {
      out_ << '\n'; // Ctrl-D: end below the prompt, not on it
      return false;
    }
    line = read;
    std::free(read);
    if (line.find_first_not_of(" \t") != std::string::npos) {
      add_history(line.c_str());
      // A history that cannot be kept is told once; the shell goes on.
      std::string problem;
      if (!style_.historyFile.empty() &&
          !ShellHistory::Keep(style_.historyFile, line, HistoryLimit,
                              style_.historyWaitMilliseconds, problem))
        RefuseHistory(problem);
    }
    return true;
  }
}

std::vector<std::string> Shell::Completions(const std::vector<std::string>& before,
                                            const std::string& partial) const {
  return journal_.Completions(before, partial);
}

// A writer that stays silent must not hold back what waits for the store nor
// what other programs record: the wait for its next line wakes on both.
void Shell::AwaitInput() {
  if (style_.inputDescriptor < 0)
    return;
  // What another program committed before the line was sent is taken in
  // before the line runs, so that a script sees the same either way.
  for (;;) {
    const bool buffered = in_.rdbuf()->in_avail() != 0;
    pollfd ready[2] = {{style_.inputDescriptor, POLLIN, 0},
                       {session_.StoredChangesDescriptor(), POLLIN, 0}};
    const int got = poll(ready, 2, buffered ? 0 : session_.StoredChangesWaitMilliseconds());
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return;
    if ((got == 0 && !buffered) || ready[1].revents)
      session_.TakeInStoredChanges();
    // Once input is ready the line runs: a feed that keeps telling must not
    // starve it.
    if (buffered || ready[0].revents)
      return;
  }
}

void Shell::TakeInWhilePrompting() {
  if (!session_.TakeInStoredChanges())
    return;
  // In place of the prompt, which is drawn again below with what is typed.
  out_ << "\r\033[K" << StatusLine() << '\n';
  out_.flush();
  rl_forced_update_display();
}

std::string Shell::StatusLine() const {
  std::string line = Paint("status bar:", Dim) + " ";
  if (!session_.IsStarted()) {
    line += session_.IsLoaded() ? "empty (start the tool)" : "empty (load, then start the tool)";
    return line;
  }
  const ComboView combo = session_.Combo();
  const int count = static_cast<int>(combo.lines.size());
  const int selected = combo.selected;
  if (selected >= 0 && selected < count)
    line += "combo " +
            Paint(TextEscaper::Quote(
                      ComboView::Utf8(combo.lines[static_cast<std::size_t>(selected)].text)),
                  Bold) +
            " (line " + std::to_string(selected) + " of " + std::to_string(count) + ")";
  else
    line += "combo with no line selected (" + std::to_string(count) +
            (count == 1 ? " line)" : " lines)");
  const std::string window = session_.CurrentWindowName();
  line += " | " + (window.empty() ? std::string("no window")
                                  : "window " + Paint(TextEscaper::Quote(window), Cyan));
  if (const std::string store = session_.StoreState(); !store.empty())
    line += " | " + store;
  return line;
}

int Shell::Run() {
  std::string line;
  int status = 0;
  int (*previousKeys)(FILE*) = rl_getc_function;
  std::optional<KeyWaitSignal> interruptSignal;
  std::optional<TerminalResize> resize;
  std::optional<CommandInterrupt> cancel;
  if (style_.terminal) {
    // Ctrl-C interrupts the wait for a key, which drops the line.
    pthread_sigmask(SIG_BLOCK, nullptr, &KeyWaitMask);
    interruptSignal.emplace(SIGINT, OnInterrupt, KeyWaitMask);
    resize.emplace(KeyWaitMask);
    cancel.emplace();
    rl_catch_signals = 0;
    // A kill at the prompt must not leave the terminal without its line mode.
    termios found;
    if (tcgetattr(STDIN_FILENO, &found) == 0)
      EndingSignals::RestoreOnEnd(STDIN_FILENO, found);
    rl_getc_function = ReadKey;
    rl_readline_name = "zeq-host";
    Active = this;
    rl_attempted_completion_function = Complete;
    // Only blanks end a word: a quote or an '=' belongs to the word typed.
    rl_basic_word_break_characters = " \t\n";
    stifle_history(HistoryLimit);
    std::string problem;
    std::string told;
    const bool claimed =
        style_.historyFile.empty() || ShellHistory::ClaimFolder(style_.historyFile, told, problem);
    if (!told.empty())
      err_ << "warning: " << TextEscaper::EscapeControls(told) << '\n';
    if (!claimed ||
        (!style_.historyFile.empty() && !ShellHistory::Load(style_.historyFile, problem))) {
      RefuseHistory(problem);
      style_.historyFile.clear(); // a file that must not be read is not written either
    }
    out_ << "zeq-host shell: type help for the commands, quit or Ctrl-D to end.\n"
         << StatusLine() << '\n';
  }
  while (!session_.HasEnded() && ReadLine(line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (cancel)
      cancel->Begin();
    try {
      if (lineTooLong_)
        throw CommandError("the line is longer than " +
                           std::to_string(SessionJournal::MaxLineBytes) + " bytes");
      journal_.RunLine(line, style_.echo, out_);
    } catch (const CommandError& error) {
      if (style_.failureStatus)
        status = SessionJournal::UserError;
      out_.flush();
      err_ << Paint("error:", Red) << ' ' << TextEscaper::EscapeControls(error.what()) << '\n';
    }
    if (cancel)
      TellInterrupted(cancel->End());
    if (style_.terminal && !session_.HasEnded())
      out_ << StatusLine() << '\n';
    // Whoever drives the shell through a pipe reads each answer before the next line.
    out_.flush();
    err_.flush();
  }
  // A Ctrl-C in the last saves' wait cancels it too, before SIGINT opens.
  if (cancel)
    cancel->Begin();
  session_.End();
  if (cancel)
    TellInterrupted(cancel->End());
  cancel.reset();
  resize.reset();
  interruptSignal.reset();
  if (style_.terminal) {
    EndingSignals::Forget();
    Active = nullptr;
    rl_attempted_completion_function = nullptr;
    rl_getc_function = previousKeys;
  }
  return status;
}

void Shell::TellInterrupted(const std::string& what) {
  if (what.empty())
    return;
  out_.flush();
  err_ << Paint("interrupted:", Red) << ' ' << what << '\n';
}
