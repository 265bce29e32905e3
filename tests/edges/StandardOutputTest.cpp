// SPDX-License-Identifier: Apache-2.0
// What zeq-host writes that never arrives (a full disk, a closed standard
// output) is a failure with one line, never a silent exit status of 0; and
// a script that drives the shell through a pipe sees its commands fail.
#include "HostProcess.h"
#include "ScratchFolder.h"
#include "StoredPreferences.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using namespace zeq_edges;

// Standard output on a device that refuses every write, as a full disk does.
bool OutputToFullDevice() {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  return full >= 0 && dup2(full, STDOUT_FILENO) == STDOUT_FILENO;
}

bool OutputClosed() {
  return close(STDOUT_FILENO) == 0;
}

// A reader that has gone, as `| head -2` leaves once it has its lines.
bool OutputToClosedPipe() {
  int ends[2];
  return pipe(ends) == 0 && close(ends[0]) == 0 && dup2(ends[1], STDOUT_FILENO) == STDOUT_FILENO;
}

std::string Repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i)
    text += line;
  return text;
}

struct LostOutput {
  const char* what;
  std::vector<std::string> args;
  std::string input;
  bool (*prepare)();
  int status;
};

TEST(StandardOutput, OutputThatCannotBeWrittenFailsWithOneLine) {
  const std::string session = "load\nstart\nwindow open A.doc\ncombo\n";
  // With the reason, whichever write failed.
  const std::string told = "zeq-host: error: cannot write the standard output: ";
  const LostOutput cases[] = {
      {"--help on a full disk", {"--help"}, "", OutputToFullDevice, 1},
      {"--help to a closed pipe", {"--help"}, "", OutputToClosedPipe, 1},
      {"a journal to a closed pipe", {"--memory", "-x", "-"}, session, OutputToClosedPipe, 1},
      {"--version on a full disk", {"--version"}, "", OutputToFullDevice, 1},
      {"--version closed", {"--version"}, "", OutputClosed, 1},
      {"a short -x journal", {"--memory", "-x", "-"}, session, OutputToFullDevice, 1},
      // Past the stream's buffer: the writes fail while the journal runs.
      {"a long -x journal",
       {"--memory", "-x", "-"},
       session + Repeated("combo\n", 2000),
       OutputToFullDevice,
       1},
      {"the shell through a pipe", {"--memory", "-i"}, session, OutputToFullDevice, 1},
      // A failure of its own keeps its status.
      {"a journal whose line fails",
       {"--memory", "-x", "-"},
       session + "window open A.doc\n",
       OutputToFullDevice,
       2},
  };
  for (const LostOutput& c : cases) {
    ScratchFolder scratch;
    const HostResult run = RunHostPrepared(c.args, c.input, scratch.Path(), {}, c.prepare);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    const std::vector<std::string> lines = run.ErrLines();
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_EQ(lines.back().substr(0, told.size()), told) << c.what << "\n" << run.err;
    EXPECT_EQ(lines.size(), c.status == 2 ? 2u : 1u) << c.what << "\n" << run.err;
  }
}

TEST(StandardOutput, VersionGivesTheCopyrightAndTheLicence) {
  ScratchFolder scratch;
  const HostResult run = RunHost({"--version"}, "", scratch.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("zeq-host ", 0), 0u) << run.out;
  for (const char* line : {"\nCopyright (C) 2026 The ZEQImmToolbarImpact developers.\n",
                           "\nLicense Apache-2.0: Apache License, Version 2.0\n",
                           "\n<https://www.apache.org/licenses/LICENSE-2.0>.\n",
                           "\nThere is NO WARRANTY, to the extent permitted by law.\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

// Until the settings `folder` stores `key`: each change in the folder is a
// time to look. False after a minute without one.
bool WaitForStoredKey(const std::string& folder, const std::string& key) {
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, folder.c_str(),
                                     IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_CREATE) < 0)
    return false;
  const std::string file = folder + "/" + RepositoryFile;
  bool stored = false;
  while (!stored) {
    try {
      stored = Exists(file) && ReadStored(file).count(key) == 1;
    } catch (const std::runtime_error&) {
      // Being written: the write's end is the next change.
    }
    pollfd ready = {watch, POLLIN, 0};
    if (!stored && poll(&ready, 1, 60000) != 1)
      break;
    char events[4096];
    if (!stored && read(watch, events, sizeof events) <= 0)
      break;
  }
  close(watch);
  return stored;
}

// What a replay wrote before a Ctrl-C ended it arrives: on a terminal line by
// line as it is written, through a pipe when the signal comes.
TEST(StandardOutput, AReplayEndedByCtrlCLosesNothingItWrote) {
  const std::string lines = "load\nstart\nwindow open A.doc\ncombo\nprefs set Marker 1\n";
  const std::string waits = "wait line Never timeout=3600\n";
  {
    ScratchFolder scratch;
    WriteFile(scratch / "replay.journal", lines + waits);
    zeq_edges::TerminalHost terminal({"--memory", "-x", "replay.journal"}, scratch.Path(), {},
                                     false);
    ASSERT_TRUE(terminal.Shows("+ wait line Never")) << terminal.Screen();
    terminal.Signal(SIGINT);
    EXPECT_EQ(terminal.Finish(""), 128 + SIGINT) << terminal.Screen();
    EXPECT_NE(terminal.Screen().find("combo: 1 line"), std::string::npos) << terminal.Screen();
  }
  ScratchFolder scratch;
  const std::string settings = scratch / "settings";
  ASSERT_EQ(mkdir(settings.c_str(), 0700), 0);
  WriteFile(scratch / "replay.journal", lines + waits);
  LiveHost piped({"--settings", settings, "-x", "replay.journal"}, scratch.Path());
  ASSERT_TRUE(WaitForStoredKey(settings, "Marker"));
  piped.Kill(SIGINT);
  const HostResult run = piped.Finish();
  EXPECT_EQ(run.status, 128 + SIGINT) << run.err;
  EXPECT_NE(run.out.find("combo: 1 line"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("+ prefs set Marker 1\n"), std::string::npos) << run.out;
}

struct PipedShell {
  const char* what;
  std::string input;
  int status;
  bool combo; // the combo is printed: the shell went on after a failure
};

TEST(StandardOutput, AShellFedThroughAPipeExitsWithTheStatusOfItsLastFailure) {
  const PipedShell cases[] = {
      {"every command done", "load\nstart\ncombo\n", 0, true},
      {"an unknown command, then good ones", "load\nbogus\nstart\ncombo\n", 2, true},
      {"a failure as the last line", "load\nload\n", 2, false},
      {"a failure before quit", "window activate None\nquit\n", 2, false},
  };
  for (const PipedShell& c : cases) {
    ScratchFolder scratch;
    const HostResult run = RunHost({"--memory", "-i"}, c.input, scratch.Path());
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    EXPECT_EQ(run.out.find("combo: ") != std::string::npos, c.combo) << c.what << "\n" << run.out;
  }
}

} // namespace
