// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TESTS_EDGES_HOST_PROCESS_H
#define ZEQ_TESTS_EDGES_HOST_PROCESS_H

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zeq_edges {

/// The built zeq-host.
const std::string& HostProgram();

/// NAME=VALUE entries (NAME alone for "1") added to, or replacing, the fixed
/// environment every run gets: HOME in the run's folder, LANG=C, TERM=dumb,
/// the sanitizers' options and TMPDIR passed through, and nothing else: no
/// user language, settings folder or NO_COLOR.
using Environment = std::vector<std::string>;

/// What a finished zeq-host left.
struct HostResult {
  int status = -1; ///< exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
  /// Standard error split into lines, without their line ends.
  std::vector<std::string> ErrLines() const;
};

/// Runs zeq-host ARGS in `folder` with `input` on standard input and waits
/// for it. A run that makes no progress for a minute is killed (status 137),
/// so that a hang fails the test instead of stalling the suite.
HostResult RunHost(const std::vector<std::string>& args, const std::string& input = "",
                   const std::string& folder = ".", const Environment& extra = {});

/// RunHost, with `prepare` run in the child before zeq-host replaces it (to
/// drop privileges, or mount a file system of its own). When `prepare`
/// returns false the child exits with status 125 instead.
HostResult RunHostPrepared(const std::vector<std::string>& args, const std::string& input,
                           const std::string& folder, const Environment& extra,
                           const std::function<bool()>& prepare);
/// RunHostPrepared with `program` (a copy of zeq-host) in its place.
HostResult RunProgramPrepared(const std::string& program, const std::vector<std::string>& args,
                              const std::string& input, const std::string& folder,
                              const Environment& extra, const std::function<bool()>& prepare);

/// A zeq-host kept running, fed through a pipe, read line by line.
class LiveHost {
public:
  /// Runs `program` (zeq-host when empty) with `args`.
  LiveHost(const std::vector<std::string>& args, const std::string& folder,
           const Environment& extra = {}, const std::string& program = "");
  /// Kills the process if it still runs.
  ~LiveHost();
  LiveHost(const LiveHost&) = delete;
  LiveHost& operator=(const LiveHost&) = delete;

  /// Writes `text` to its standard input; false once it has gone.
  bool Send(const std::string& text);
  /// The next line of standard output; false at its end or after a minute
  /// without one.
  bool ReadLine(std::string& line);
  /// Reads standard error until it holds `text`; false when it ends or stays
  /// silent for a minute first. What was read stays in Finish's result.
  bool WaitForError(const std::string& text);
  void Kill(int signal);
  pid_t Pid() const { return pid_; }
  /// Stops it, returning once it is stopped, so that it does nothing until
  /// Continue.
  void Stop();
  void Continue();
  /// Closes its input, reads what is left and waits for it.
  HostResult Finish();

private:
  // Reads more of standard output into pending_, and meanwhile standard
  // error into errText_, so that a host writing many warnings never blocks
  // on a full pipe (holding what it holds) while the test waits for a line;
  // false at its end or after a minute of silence on both.
  bool ReadOutput();

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string pending_; // read from standard output, not yet a whole line
  std::string rest_;    // everything read after the last ReadLine
  std::string errText_; // read from standard error so far
};

/// zeq-host -i on a pseudo-terminal: what a user at a terminal sees.
class TerminalHost {
public:
  /// With `prompts`, reads the screen until the shell's first prompt.
  TerminalHost(const std::vector<std::string>& args, const std::string& folder,
               const Environment& extra, bool prompts = true);
  ~TerminalHost();
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  /// Types `keys` and reads the screen until the shell prompts again; false
  /// when it ended or stayed silent for a minute.
  bool Type(const std::string& keys);
  /// Types `keys` and reads the screen until it shows `text` past what was
  /// read before; false when it ended or stayed silent for a minute.
  bool TypeUntil(const std::string& keys, const std::string& text);
  /// Gives the terminal a new size, as a user resizing its window does, and
  /// reads the screen until the shell prompts again.
  bool Resize(int rows, int columns);
  /// Types `keys` (say "quit\r"), reads to the end and waits.
  int Finish(const std::string& keys);
  /// Types `keys`, reads `bytes` more of the screen (none: not a byte), and
  /// kills the shell with SIGKILL there, as a crash would; then waits.
  int KillAfter(const std::string& keys, std::size_t bytes);
  /// Reads the screen until it shows `text` past what was read before; false
  /// when it ended or stayed silent for a minute.
  bool Shows(const std::string& text) { return ReadUntil(text); }
  /// Sends `number` to the program, as another process would.
  void Signal(int number);
  /// Whether the terminal edits lines itself and echoes them, as a shell
  /// that ended must leave it.
  bool InLineMode() const;
  /// Every byte the terminal received.
  const std::string& Screen() const { return screen_; }

private:
  bool ReadUntilPrompt();
  bool ReadUntil(const std::string& text);
  pid_t pid_ = -1;
  int master_ = -1;
  std::string screen_;
  std::size_t seen_ = 0; // where the next prompt is looked for
};

} // namespace zeq_edges

#endif
