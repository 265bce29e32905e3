// SPDX-License-Identifier: Apache-2.0
// zeq-host: the host program that loads the impact toolbar module for real,
// replays journals against it or runs an interactive shell, and keeps the
// preferences in SQLite.
#include "CommandError.h"
#include "CommandLine.h"
#include "EndingSignals.h"
#include "HostSession.h"
#include "OutputBuffer.h"
#include "SessionJournal.h"
#include "SessionSetup.h"
#include "Shell.h"
#include "ShellFrontEnd.h"
#include "ShellHistory.h"
#include "StandardOutput.h"
#include "StreamOutput.h"
#include "TextEscaper.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#ifndef ZEQ_VERSION
#define ZEQ_VERSION "unknown"
#endif

namespace {
constexpr int UserError = SessionJournal::UserError;

void Warn(const std::string& text) {
  std::cerr << "zeq-host: warning: " << TextEscaper::EscapeControls(text) << '\n';
}

int Fail(const std::string& text) {
  std::cerr << "zeq-host: error: " << TextEscaper::EscapeControls(text) << '\n';
  return UserError;
}

// No memory left: told in one line, with the status of an internal failure.
constexpr int InternalError = 1;
int OutOfMemory() {
  std::cout.flush();
  std::cerr << "zeq-host: error: out of memory\n";
  return InternalError;
}

// $XDG_STATE_HOME/zeq-host/history, else ~/.local/state/zeq-host/history,
// its folders made when missing; empty when no folder is known or can be made.
std::string HistoryFile() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  std::string state;
  if (xdg && xdg[0] == '/')
    state = xdg;
  else if (home && *home)
    state = std::string(home) + "/.local/state";
  else
    return "";
  const std::string folder = state + "/zeq-host";
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      Warn("cannot make " + part + " for the shell's history: " + std::strerror(errno));
      return "";
    }
    if (slash == std::string::npos)
      break;
  }
  return folder + "/history";
}

// The history's lock is waited for as long as the preferences' locks are:
// $ZEQ_SETTINGS_WAIT_MS, which the set-up has checked, else the default.
int HistoryWait() {
  const char* text = std::getenv("ZEQ_SETTINGS_WAIT_MS");
  return text && *text ? std::atoi(text) : ShellHistory::DefaultLockWaitMilliseconds;
}

// Colours for a person at a terminal: --color=always or never decides;
// otherwise both outputs must be terminals, NO_COLOR unset or empty, and the
// terminal not a dumb one.
bool UseColour(const CommandLine& line) {
  if (line.colour != CommandLine::Colour::Auto)
    return line.colour == CommandLine::Colour::Always;
  const char* term = std::getenv("TERM");
  const char* noColour = std::getenv("NO_COLOR");
  return isatty(STDOUT_FILENO) && isatty(STDERR_FILENO) && !(noColour && *noColour) &&
         !(term && std::string(term) == "dumb");
}

// The status of a session that has ended: preferences it could not save are
// a failure of their own, told in one line.
int Finish(const HostSession& session, int status) {
  if (session.SaveFailure().empty())
    return status;
  std::cout.flush();
  Fail(session.SaveFailure());
  return HostSession::PreferencesNotSaved;
}

// The program, short of its standard output's last check. Everything runs
// inside the handlers below, the resources read at start included: no
// exception leaves the program unannounced.
int RunProgram(int argc, char** argv) try {
  CommandLine line;
  if (const SessionSetup::Answer answer = SessionSetup::AnswerCommandLine(
          "zeq-host", ZEQ_VERSION, argc, argv, line, std::cout, std::cerr);
      answer.exits)
    return answer.status;
  SessionSetup::Prepared prepared;
  try {
    prepared = SessionSetup::Prepare(
        {line.resources, line.settings, line.module, line.memory, line.server}, Warn);
  } catch (const CommandError& problem) {
    return Fail(problem.what());
  }
  HostSession::Options& options = prepared.options;

  const bool terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  const bool shell = line.interactive || (line.journals.empty() && terminal);
  options.guide = shell || line.echo;
  StreamOutput output(std::cout, std::cerr);
  HostSession session(options, output);
  ShellFrontEnd shellFrontEnd(session);
  SessionJournal journal(session, shell ? &shellFrontEnd : nullptr);
  if (shell) {
    Shell::Style style;
    style.terminal = terminal;
    style.colour = UseColour(line);
    style.echo = line.echo;
    style.failureStatus = !isatty(STDIN_FILENO);
    if (terminal)
      style.historyFile = HistoryFile();
    else
      style.inputDescriptor = STDIN_FILENO;
    style.historyWaitMilliseconds = HistoryWait();
    return Finish(session, Shell(journal, std::cin, std::cout, std::cerr, style).Run());
  }
  return Finish(
      session, journal.Replay(line.journals.empty() ? std::vector<std::string>{"-"} : line.journals,
                              line.echo, std::cin, std::cout, std::cerr));
} catch (const std::bad_alloc&) {
  return OutOfMemory();
} catch (const std::exception& failure) {
  std::cerr << "zeq-host: internal error: " << failure.what() << '\n';
  return InternalError;
}
} // namespace

int main(int argc, char** argv) {
  // Reading is faster apart from C's streams; the output keeps its own
  // buffer, which a terminal sees line by line and a signal never loses.
  std::ios::sync_with_stdio(false);
  OutputBuffer output(STDOUT_FILENO, isatty(STDOUT_FILENO));
  std::streambuf* const before = std::cout.rdbuf(&output);
  EndingSignals::Install();
  const int status =
      StandardOutput::Close("zeq-host", RunProgram(argc, argv), std::cout, std::cerr);
  std::cout.rdbuf(before);
  return status;
}
