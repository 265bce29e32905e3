// SPDX-License-Identifier: Apache-2.0
// What zeq-host writes that never arrives (a full disk, a closed standard
// output) is a failure with one line, never a silent exit status of 0; and
// a script that drives the shell through a pipe sees its commands fail.
#include "HostProcess.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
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
  // With the reason, where the failing write was the last flush.
  const std::string told = "zeq-host: error: cannot write the standard output";
  const LostOutput cases[] = {
      {"--help on a full disk", {"--help"}, "", OutputToFullDevice, 1},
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
