// SPDX-License-Identifier: Apache-2.0
// The shell at a terminal: what a person types, and what stays after, kills
// and planted files included.
#include "HostProcess.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zeq_edges::ReadFile;
using zeq_edges::RunHost;
using zeq_edges::ScratchFolder;
using zeq_edges::TerminalHost;
using zeq_edges::WriteFile;

// A terminal sends a control key as one byte, the low five bits of the letter: C is 0x43, so
// Ctrl-C is 0x03, D gives 0x04 and P gives 0x10.
const char CtrlC[] = "\x03";
const char CtrlD[] = "\x04";
const char CtrlP[] = "\x10"; // the previous line of the history
const char Tab[] = "\t";

// Splits at newlines only. A final newline adds no empty last line: "a\nb\n" and "a\nb" both give
// two lines, and empty text gives none. The history tests rely on this when they count entries.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The second shell shares only the folders with the first, so a line it recalls must have come
// through the history file.
TEST(ShellTerminal, KeepsTheHistoryBetweenSessionsInTheStateFolder) {
  ScratchFolder scratch;
  const std::string state = scratch / "state";
  {
    TerminalHost shell({"-i", "--memory"}, scratch.Path(), {"XDG_STATE_HOME=" + state});
    ASSERT_TRUE(shell.Type("window open Kept.doc\r")) << shell.Screen();
    EXPECT_EQ(shell.Finish("quit\r"), 0) << shell.Screen();
  }
  const std::string history = ReadFile(state + "/zeq-host/history");
  // Only the name is looked for, so the check holds however the file writes the blanks of the
  // line.
  EXPECT_NE(history.find("Kept.doc"), std::string::npos) << history;

  // The next session recalls the line before "quit": the window opens again.
  TerminalHost shell({"-i", "--memory"}, scratch.Path(), {"XDG_STATE_HOME=" + state});
  // Each step through the history redraws the prompt and the line.
  ASSERT_TRUE(shell.Type(CtrlP)) << shell.Screen();
  // The newest entry is "quit", so the first step back shows that and this second one reaches the
  // window line.
  ASSERT_TRUE(shell.Type(CtrlP)) << shell.Screen();
  ASSERT_TRUE(shell.Type("\r")) << shell.Screen();
  ASSERT_TRUE(shell.Type("load\r")) << shell.Screen();
  ASSERT_TRUE(shell.Type("start\r")) << shell.Screen();
  EXPECT_EQ(shell.Finish("quit\r"), 0);
  // This is the form of the status line. The echo of the typed command has no quotes around the
  // name, so it cannot satisfy the search.
  EXPECT_NE(shell.Screen().find("| window \"Kept.doc\""), std::string::npos) << shell.Screen();
}

// Both shells run at once on one history file. The order expected is the order of typing across
// the two, so each line has to be added when it is entered. Were lines written only at exit,
// Second.doc would come first, because the second shell ends first.
TEST(ShellTerminal, ShellsSharingAStateFolderKeepEachOthersLinesAndOnlyForTheirUser) {
  ScratchFolder scratch;
  const std::string state = scratch / "state";
  const zeq_edges::Environment environment = {"XDG_STATE_HOME=" + state};
  TerminalHost first({"-i", "--memory"}, scratch.Path(), environment);
  TerminalHost second({"-i", "--memory"}, scratch.Path(), environment);
  ASSERT_TRUE(first.Type("window open First.doc\r")) << first.Screen();
  ASSERT_TRUE(second.Type("window open Second.doc\r")) << second.Screen();
  ASSERT_TRUE(first.Type("combo\r")) << first.Screen();
  EXPECT_EQ(second.Finish("quit\r"), 0) << second.Screen();
  EXPECT_EQ(first.Finish("quit\r"), 0) << first.Screen();

  const std::string file = state + "/zeq-host/history";
  const std::vector<std::string> lines = Lines(ReadFile(file));
  ASSERT_EQ(lines.size(), 6u) << ReadFile(file); // the format's first line, then five
  EXPECT_NE(lines[1].find("First.doc"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("Second.doc"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], "combo");
  // The two shells each left a "quit"; equal lines in a row must both stay.
  EXPECT_EQ(lines[4], "quit");
  EXPECT_EQ(lines[5], "quit");
  struct stat status = {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  // The mask drops the file type bits; what remains must be read and write for the owner alone.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// With no XDG_STATE_HOME given, the history is expected under .local/state in the scratch folder,
// which serves as the home.
TEST(ShellTerminal, KeepsTheHistoryUnderHomeAndBounded) {
  ScratchFolder scratch;
  // A history longer than the shell keeps, as an older session left it.
  const std::string folder = scratch / ".local/state/zeq-host";
  // The first line marks the file's format. The entries are numbered so that the checks below can
  // tell which end was dropped, and they hold no blanks, so they can be compared whole.
  std::string old = "_HiStOrY_V2_\n";
  for (int i = 0; i < 1500; ++i)
    old += "combo#" + std::to_string(i) + "\n";
  ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
  WriteFile(folder + "/history", old);

  TerminalHost shell({"-i", "--memory"}, scratch.Path(), {});
  ASSERT_TRUE(shell.Type("window open Last.doc\r")) << shell.Screen();
  EXPECT_EQ(shell.Finish("quit\r"), 0);
  const std::vector<std::string> lines = Lines(ReadFile(folder + "/history"));
  ASSERT_FALSE(lines.empty());
  // The 1500 old entries and two new ones make 1502, of which at most 1000 may stay. This is an
  // upper bound only: keeping fewer passes too.
  EXPECT_LE(lines.size(), 1001u); // the format's first line, then the entries
  // Guards the index size() - 3 used below, which would wrap around on a shorter list.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "quit");
  EXPECT_NE(lines[lines.size() - 2].find("Last.doc"), std::string::npos) << lines.back();
  // The newest old entry sits directly before the new ones, so the trimming took from the oldest
  // end.
  EXPECT_EQ(lines[lines.size() - 3], "combo#1499");
}

TEST(ShellTerminal, AHistoryThatCannotBeKeptIsToldOnceAndTheShellGoesOn) {
  ScratchFolder scratch;
  const std::string state = scratch / "state";
  // A folder with the history's name makes it impossible to open the history as a file for
  // writing.
  ASSERT_EQ(system(("mkdir -p '" + state + "/zeq-host/history'").c_str()), 0); // not a file
  TerminalHost shell({"-i", "--memory"}, scratch.Path(), {"XDG_STATE_HOME=" + state});
  ASSERT_TRUE(shell.Type("combo\r")) << shell.Screen();
  ASSERT_TRUE(shell.Type("combo\r")) << shell.Screen();
  EXPECT_EQ(shell.Finish("quit\r"), 0);
  const std::string screen = shell.Screen();
  const std::string warning = "warning: cannot keep the history in " + state + "/zeq-host/history";
  // Three lines are entered, each a chance to warn, but the text may appear once. If it is
  // missing, first + 1 wraps to 0 and the second search simply covers the whole screen.
  const std::size_t first = screen.find(warning);
  EXPECT_NE(first, std::string::npos) << screen;
  EXPECT_EQ(screen.find(warning, first + 1), std::string::npos) << screen;
}

TEST(ShellTerminal, CtrlCDropsTheLineAndTheShellGoesOn) {
  ScratchFolder scratch;
  TerminalHost shell({"-i", "--memory"}, scratch.Path(), {});
  ASSERT_TRUE(shell.Type("load\r")) << shell.Screen();
  ASSERT_TRUE(shell.Type("start\r")) << shell.Screen();
  // No Enter is sent, so the line is still being edited when Ctrl-C arrives.
  ASSERT_TRUE(shell.Type(std::string("window open Lost.doc") + CtrlC)) << shell.Screen();
  ASSERT_TRUE(shell.Type("window open Kept.doc\r")) << shell.Screen();
  EXPECT_EQ(shell.Finish("quit\r"), 0);
  const std::string screen = shell.Screen();
  EXPECT_NE(screen.find("| window \"Kept.doc\""), std::string::npos) << screen;
  // The abandoned text may remain on the screen as typed; only the quoted form would show that the
  // window was opened.
  EXPECT_EQ(screen.find("window \"Lost.doc\""), std::string::npos) << screen;
  // Had the dropped text been joined to the next line, the shell would have read a malformed
  // command and reported an error.
  EXPECT_EQ(screen.find("error:"), std::string::npos) << screen;
}

// Each string in keys carries its own Enter, so a completion that goes wrong reaches the shell as
// a bad command and shows up as "error:".
struct CompletionCase {
  const char* what;
  std::vector<std::string> keys; // typed line by line, Tab where completion is wanted
  const char* statusLine;        // the status line the completed lines lead to
};

// Completion has to add the blank after a finished word, or "win", Tab, "op" would run together.
// An option gets none after its equals sign: "na", Tab, "Bolt" must become name=Bolt. In the
// second case Tab must quote "My Doc" by itself, and must also finish a name whose opening quote
// was already typed.
TEST(ShellTerminal, TabCompletesCommandsWindowsComponentsAndOptionsQuotingNamesWithABlank) {
  const CompletionCase cases[] = {
      {"commands, windows, components and options",
       {std::string("lo") + Tab + "\r", std::string("sta") + Tab + "\r",
        std::string("win") + Tab + "op" + Tab + "Engine.doc\r",
        std::string("comp") + Tab + "bolt na" + Tab + "Bolt ty" + Tab + "Part\r",
        std::string("sel") + Tab + "Eng" + Tab + "bo" + Tab + "\r"},
       "status bar: combo \"Bolt\" (line 0 of 1) | window \"Engine.doc\""},
      {"names holding a blank, inserted quoted",
       {"load\r", "start\r", "component \"the bolt\" name=Bolt\r", "window open \"My Doc\"\r",
        "window open Other.doc\r", std::string("window activate My") + Tab + "\r",
        std::string("select \"My") + Tab + "th" + Tab + "\r"},
       "status bar: combo \"Bolt\" (line 0 of 1) | window \"My Doc\""},
  };
  // Each case gets a new shell and folder, so windows, components and history of one case cannot
  // offer completions in the next.
  for (const CompletionCase& c : cases) {
    ScratchFolder scratch;
    TerminalHost shell({"-i", "--memory"}, scratch.Path(), {});
    for (const std::string& keys : c.keys)
      ASSERT_TRUE(shell.Type(keys)) << c.what << "\n" << shell.Screen();
    EXPECT_EQ(shell.Finish("quit\r"), 0) << c.what;
    const std::string screen = shell.Screen();
    EXPECT_NE(screen.find(c.statusLine), std::string::npos) << c.what << "\n" << screen;
    EXPECT_EQ(screen.find("error:"), std::string::npos) << c.what << "\n" << screen;
  }
}

// Ctrl-D on an empty line ends the shell with status 0, as "quit" does.
TEST(ShellTerminal, CtrlDOnAnEmptyLineEndsBelowThePrompt) {
  ScratchFolder scratch;
  TerminalHost shell({"-i", "--memory"}, scratch.Path(), {});
  EXPECT_EQ(shell.Finish(CtrlD), 0);
  const std::string screen = shell.Screen();
  // The last prompt is the one Ctrl-D was typed at. A newline after it means that whatever the
  // terminal shows next starts on its own line.
  const std::size_t prompt = screen.rfind("zeq> ");
  ASSERT_NE(prompt, std::string::npos) << screen;
  EXPECT_NE(screen.find('\n', prompt), std::string::npos) << screen;
}

// At a terminal the user has seen each error: a failed command leaves the
// exit status alone, unlike a shell fed through a pipe.
TEST(ShellTerminal, FailedCommandsAtATerminalLeaveTheExitStatusAlone) {
  ScratchFolder scratch;
  TerminalHost shell({"-i", "--memory"}, scratch.Path(), {});
  ASSERT_TRUE(shell.Type("bogus\r")) << shell.Screen();
  EXPECT_EQ(shell.Finish("quit\r"), 0);
  // The message proves that the command was really tried and failed; status 0 alone would not show
  // that.
  EXPECT_NE(shell.Screen().find("error: unknown command \"bogus\""), std::string::npos)
      << shell.Screen();
}

// The options are added after the arguments all cases share; colour says whether the status line
// must come out painted.
struct ColourCase {
  std::vector<std::string> options;
  zeq_edges::Environment environment;
  bool colour;
};

// An empty NO_COLOR counts as not set, while any of NO_COLOR=1, TERM=dumb or --color=never turns
// colours off. The option outranks the environment: --color=always paints even with both TERM=dumb
// and NO_COLOR=1.
TEST(ShellTerminal, ColoursOnlyWhereTheyAreWanted) {
  const ColourCase cases[] = {
      {{}, {"TERM=xterm"}, true},
      {{}, {"TERM=xterm", "NO_COLOR="}, true},
      {{}, {"TERM=xterm", "NO_COLOR=1"}, false},
      {{}, {"TERM=dumb"}, false},
      {{"--color=never"}, {"TERM=xterm"}, false},
      {{"--color=always"}, {"TERM=dumb", "NO_COLOR=1"}, true},
  };
  for (const ColourCase& c : cases) {
    ScratchFolder scratch;
    std::vector<std::string> args = {"-i", "--memory"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    TerminalHost shell(args, scratch.Path(), c.environment);
    // No other command is needed, since a status line is printed even when only "quit" is typed.
    EXPECT_EQ(shell.Finish("quit\r"), 0);
    // The status line's label is dim when colours are on.
    const bool painted = shell.Screen().find("\x1B[2mstatus bar:") != std::string::npos;
    // The cases have no names, so a failure message is built from their options and environment.
    std::string what;
    for (const std::string& part : c.options)
      what += part + " ";
    for (const std::string& part : c.environment)
      what += part + " ";
    EXPECT_EQ(painted, c.colour) << what << "\n" << shell.Screen();
  }
}

// The lines in before decide which wait is tested. With none, the waiting command is the first to
// touch the preferences and waits to read them; after a "prefs show" they are already read and the
// wait is for the save.
struct InterruptCase {
  const char* what;
  std::vector<std::string> before; // typed while the preferences are free
  const char* waiting;             // typed while another program holds them
  const char* told;                // what the interrupted line says is left
  std::vector<std::string> stored; // lines `prefs show` prints at the end
};

// Another program holds the preference file's lock for as long as the shell
// would wait (ten minutes): Ctrl-C cancels the wait, the command goes on
// without it and says so, and once the lock is free the shell saves and
// reads again, losing nothing.
TEST(ShellTerminal, CtrlCCancelsAWaitForPreferencesAnotherProgramHolds) {
  // In the save case Typed is set while the lock is held, so it stays in the shell's memory. The
  // later "prefs set After 3" then has to store both values. The stored lines are in order of
  // name, not of setting: After was set last but comes first.
  const InterruptCase cases[] = {
      {"a read",
       {},
       "prefs show\r",
       "no change is left unsaved",
       {"After = \"3\"", "Kept = \"1\""}},
      {"a save",
       {"prefs show\r"},
       "prefs set Typed 2\r",
       "not saved yet: Typed (kept, and saved at the next save)",
       {"After = \"3\"", "Kept = \"1\"", "Typed = \"2\""}},
  };
  for (const InterruptCase& c : cases) {
    ScratchFolder scratch;
    const std::string settings = scratch / "settings";
    // A separate run stores Kept first, so there is an existing value that the interrupted command
    // could lose.
    ASSERT_EQ(RunHost({"--settings", settings, "-"}, "prefs set Kept 1\n", scratch.Path()).status,
              0);
    TerminalHost shell({"-i", "--settings", settings}, scratch.Path(),
                       {"ZEQ_SETTINGS_WAIT_MS=600000"});
    for (const std::string& keys : c.before)
      ASSERT_TRUE(shell.Type(keys)) << c.what << "\n" << shell.Screen();
    const std::string file = settings + "/ROQImpactCombo.sqlite3";
    // There is no O_CREAT here, so the lock file must already exist; the test takes the same file
    // the host uses and plays the other program.
    const int lock = open((file + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0) << c.what;
    ASSERT_EQ(flock(lock, LOCK_EX), 0) << c.what;
    // The prompt does not come back during the wait, so the test looks for the waiting message
    // instead. It also ensures that Ctrl-C arrives in the wait and not before it.
    ASSERT_TRUE(shell.TypeUntil(c.waiting, "waiting for it")) << c.what << "\n" << shell.Screen();
    ASSERT_TRUE(shell.Type(CtrlC)) << c.what << "\n" << shell.Screen();
    // Closing the descriptor releases the flock. It must come after the Ctrl-C has been answered,
    // or the command could get the lock and finish normally.
    close(lock);
    const std::string screen = shell.Screen();
    EXPECT_NE(screen.find("(the wait was cancelled)"), std::string::npos) << c.what << screen;
    EXPECT_NE(screen.find("interrupted: the wait for " + file +
                          " was cancelled and the command carried out without it; " + c.told),
              std::string::npos)
        << c.what << "\n"
        << screen;
    ASSERT_TRUE(shell.Type("prefs set After 3\r")) << c.what << "\n" << shell.Screen();
    EXPECT_EQ(shell.Finish("quit\r"), 0) << c.what << "\n" << shell.Screen();

    // A new process reads the preferences, so this checks what reached the file and not what the
    // shell remembers. Comparing the whole list also rules out extra entries.
    const zeq_edges::HostResult shown =
        RunHost({"--settings", settings, "-"}, "prefs show\n", scratch.Path());
    EXPECT_EQ(Lines(shown.out), c.stored) << c.what << "\n" << shown.err;
  }
}

TEST(ShellTerminal, AResizeMidLineRedrawsTheLineOnAFreshLineAndEditingGoesOn) {
  ScratchFolder scratch;
  TerminalHost shell({"-i", "--memory", "--color=never"}, scratch.Path(), {"TERM=xterm"});
  ASSERT_TRUE(shell.Type("load\r")) << shell.Screen();
  ASSERT_TRUE(shell.Type("start\r")) << shell.Screen();
  ASSERT_TRUE(shell.TypeUntil("window open Resi", "Resi")) << shell.Screen();
  // The prompt and the text are already on the screen once, so only what is printed after this
  // point can prove a redraw.
  const std::size_t before = shell.Screen().size();
  // The prompt and line take 21 characters. At 12 columns "zeq> window" still fits on the first
  // row and "open Resi" has to wrap.
  ASSERT_TRUE(shell.Resize(24, 12)) << shell.Screen();
  ASSERT_TRUE(shell.TypeUntil("", "Resi")) << shell.Screen(); // the rest of the redraw
  const std::string redrawn = shell.Screen().substr(before);
  const std::size_t prompt = redrawn.find("zeq> ");
  ASSERT_NE(prompt, std::string::npos) << redrawn;
  // The newline before the prompt shows that it was redrawn on a fresh line; the test for prompt >
  // 0 keeps the index in range.
  EXPECT_TRUE(prompt > 0 && redrawn[prompt - 1] == '\n') << redrawn;
  // The line, wrapped at the new width, all of it shown again.
  EXPECT_NE(redrawn.find("zeq> window"), std::string::npos) << redrawn;
  EXPECT_NE(redrawn.find("Resi", prompt), std::string::npos) << redrawn;
  // The typed rest turns "Resi" into "Resized", which works only if the text being edited survived
  // the resize.
  ASSERT_TRUE(shell.Type("zed\r")) << shell.Screen();
  EXPECT_EQ(shell.Finish("quit\r"), 0);
  EXPECT_NE(shell.Screen().find("| window \"Resized\""), std::string::npos) << shell.Screen();
}

// Hidden names are included, so a leftover temporary file that starts with a dot is seen too. The
// order is whatever readdir gives, and a folder that cannot be opened gives an empty list.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* entries = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(entries))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
        names.push_back(entry->d_name);
    closedir(entries);
  }
  return names;
}

// The search moves on by one character, so overlapping matches count: "aa" is found twice in
// "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// A shell killed right after Enter never costs the history file a line, and
// a link or a FIFO in its place is told in one line and left alone.
TEST(ShellTerminal, AShellKilledRightAfterEnterNeverCostsTheHistoryALine) {
  ScratchFolder scratch;
  const std::string state = scratch / "state";
  const std::string folder = state + "/zeq-host";
  const std::string file = folder + "/history";
  ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
  std::string kept = "_HiStOrY_V2_\n";
  for (int i = 0; i < 200; ++i)
    kept += "combo#" + std::to_string(i) + "\n";
  // The 200 entries, 40 possible new ones and a final "quit" stay well below 1000, so trimming
  // cannot be mistaken for a lost line.
  WriteFile(file, kept);

  // Killed at once, and after each of the first bytes the shell echoes:
  // before, while and after it writes the file.
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // Each run types a different line, so its entry cannot be confused with one left by an earlier
    // run.
    const std::string line = "combo#new" + std::to_string(run);
    {
      TerminalHost shell({"-i", "--memory"}, scratch.Path(), {"XDG_STATE_HOME=" + state});
      // The 40 runs try each byte count from 0 to 9 four times, since the moment of the kill
      // relative to the write varies between runs.
      shell.KillAfter(line + "\r", static_cast<std::size_t>(run % 10));
    }
    const std::string now = ReadFile(file);
    // Only two results are allowed: the file as it was, or with the whole new line added. Half a
    // line, or an older line missing, fails.
    ASSERT_TRUE(now == kept || now == kept + line + "\n")
        << Lines(kept).size() << " lines before, " << Lines(now).size() << " now";
    // Either result is the starting point of the next run, so a loss cannot be hidden by later
    // writes.
    kept = now;
  }
  // A shell that ends normally must still be able to add its line after all the kills, and by its
  // end no temporary file may remain beside the history.
  TerminalHost shell({"-i", "--memory"}, scratch.Path(), {"XDG_STATE_HOME=" + state});
  EXPECT_EQ(shell.Finish("quit\r"), 0);
  EXPECT_EQ(ReadFile(file), kept + "quit\n");
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"history"})
      << "a killed shell's file is left";
}

TEST(ShellTerminal, ALinkOrAFifoInTheHistorysPlaceIsToldOnceAndLeftAlone) {
  struct Case {
    const char* what;
    bool link; // else a FIFO
    const char* reason;
  } cases[] = {
      {"a symbolic link", true, "it is a symbolic link, which is not followed"},
      {"a FIFO", false, "it is a FIFO, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const std::string state = scratch / "state";
    const std::string file = state + "/zeq-host/history";
    const std::string target = scratch / "someone-elses-file";
    // With -p, the mode applies to the last folder only. Mode 0700 keeps the warning about a
    // folder open to others out of the count below.
    ASSERT_EQ(system(("mkdir -p -m 0700 '" + state + "/zeq-host'").c_str()), 0);
    WriteFile(target, "not a history\n");
    // The mode differs from the 0600 of the shell's own history, so a change of mode made through
    // the link would be noticed.
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, so a shell that opened it
    // like a file would not get back to its prompt.
    ASSERT_EQ(c.link ? symlink(target.c_str(), file.c_str()) : mkfifo(file.c_str(), 0600), 0);

    TerminalHost shell({"-i", "--memory"}, scratch.Path(), {"XDG_STATE_HOME=" + state});
    ASSERT_TRUE(shell.Type("combo\r")) << shell.Screen();
    ASSERT_TRUE(shell.Type("combo\r")) << shell.Screen();
    EXPECT_EQ(shell.Finish("quit\r"), 0);
    const std::string warning = "warning: cannot keep the history in " + file + ": " + c.reason;
    EXPECT_EQ(Count(shell.Screen(), warning), 1u) << shell.Screen();
    // The first count asks for the exact reason once; this one rules out warnings of any other
    // kind.
    EXPECT_EQ(Count(shell.Screen(), "warning:"), 1u) << shell.Screen();

    struct stat info = {};
    // lstat looks at the entry itself; stat would follow the link and report the target.
    ASSERT_EQ(lstat(file.c_str(), &info), 0);
    EXPECT_TRUE(c.link ? S_ISLNK(info.st_mode) : S_ISFIFO(info.st_mode));
    char pointed[4096] = {};
    if (c.link) {
      // readlink adds no terminating zero. The zeroed buffer and the byte held back supply it.
      ASSERT_GT(readlink(file.c_str(), pointed, sizeof pointed - 1), 0);
      EXPECT_EQ(std::string(pointed), target);
    }
    EXPECT_EQ(ReadFile(target), "not a history\n");
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(Entries(state + "/zeq-host"), std::vector<std::string>{"history"});
  }
}

} // namespace

namespace {

// The wait would last an hour, so only Ctrl-C can bring the prompt back during the test. The
// window opened afterwards shows that the shell still takes commands.
TEST(ShellTerminal, CtrlCCancelsAWaitForALineAndTheShellGoesOn) {
  ScratchFolder scratch;
  TerminalHost shell({"-i", "--memory"}, scratch.Path(), {});
  ASSERT_TRUE(shell.Type("load\r")) << shell.Screen();
  ASSERT_TRUE(shell.Type("start\r")) << shell.Screen();
  // Once the line's end is echoed the line is read: the Ctrl-C lands in the
  // wait, not on the line being typed.
  ASSERT_TRUE(shell.TypeUntil("wait line Never timeout=3600\r", "timeout=3600\r\n"))
      << shell.Screen();
  ASSERT_TRUE(shell.Type(CtrlC)) << shell.Screen();
  EXPECT_NE(shell.Screen().find("error: the wait was cancelled (Ctrl-C)"), std::string::npos)
      << shell.Screen();
  ASSERT_TRUE(shell.Type("window open Next.doc\r")) << shell.Screen();
  EXPECT_EQ(shell.Finish("quit\r"), 0) << shell.Screen();
  EXPECT_NE(shell.Screen().find("| window \"Next.doc\""), std::string::npos) << shell.Screen();
}

// A line editor switches the terminal to reading key by key, and that setting outlives the
// process. Left in place, it would spoil the terminal for the next program.
TEST(ShellTerminal, EndedBySignalAtThePromptTheShellLeavesTheTerminalInLineMode) {
  for (const int number : {SIGTERM, SIGHUP}) {
    ScratchFolder scratch;
    TerminalHost shell({"-i", "--memory"}, scratch.Path(), {});
    ASSERT_TRUE(shell.Type("load\r")) << shell.Screen();
    shell.Signal(number);
    // Nothing is typed; the call only collects the exit status, 128 plus the signal's number: 143
    // for SIGTERM (15) and 129 for SIGHUP (1).
    EXPECT_EQ(shell.Finish(""), 128 + number) << shell.Screen();
    EXPECT_TRUE(shell.InLineMode()) << strsignal(number);
  }
}

} // namespace

namespace {

// The history's folder, made as an earlier version or another user left it.
std::string HistoryFolder(const ScratchFolder& scratch, mode_t mode) {
  const std::string folder = scratch / "state/zeq-host";
  // mkdir's mode is reduced by the umask, so chmod sets the exact one: with umask 022, asking
  // mkdir for 0777 would give 0755.
  if (mkdir((scratch / "state").c_str(), 0700) != 0 || mkdir(folder.c_str(), 0700) != 0 ||
      chmod(folder.c_str(), mode) != 0)
    ADD_FAILURE() << "cannot make " << folder;
  return folder;
}

// The mask keeps the set-id and sticky bits, so an unexpected one fails the comparison. A path
// that cannot be read gives 0, a mode none of the tests expects.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(ShellTerminal, AHistoryFolderOpenToOthersIsClosedToThemWithOneLine) {
  ScratchFolder scratch;
  const std::string folder = HistoryFolder(scratch, 0777);
  TerminalHost shell({"-i", "--memory"}, scratch.Path(), {"XDG_STATE_HOME=" + scratch / "state"});
  ASSERT_TRUE(shell.Type("combo\r")) << shell.Screen();
  EXPECT_EQ(shell.Finish("quit\r"), 0) << shell.Screen();
  EXPECT_NE(shell.Screen().find("warning: the history folder " + folder +
                                " was open to other users (mode 0777); it is now 0700"),
            std::string::npos)
      << shell.Screen();
  EXPECT_EQ(ModeOf(folder), 0700u);
  // Closing the folder is enough: the history is still kept there, up to the last line.
  EXPECT_EQ(Lines(ReadFile(folder + "/history")).back(), "quit");
}

// Another program holding the folder's lock costs a line of history, never
// the shell: the wait ends at its limit, or at once on Ctrl-C.
TEST(ShellTerminal, AHistoryLockHeldElsewhereEndsItsWaitAtItsLimitOrOnCtrlC) {
  struct LockCase {
    const char* what;
    const char* wait; // ZEQ_SETTINGS_WAIT_MS
    bool ctrlC;
    const char* told;
  };
  // In the first case the 50 ms limit ends the wait. In the second the limit is ten minutes, so
  // only Ctrl-C can.
  const LockCase cases[] = {
      {"the limit", "50", false, "another program has held the lock of its folder for 50 ms"},
      {"Ctrl-C", "600000", true, "the wait for the lock of its folder was cancelled (Ctrl-C)"},
  };
  for (const LockCase& c : cases) {
    ScratchFolder scratch;
    const std::string folder = HistoryFolder(scratch, 0700);
    TerminalHost shell(
        {"-i", "--memory"}, scratch.Path(),
        {"XDG_STATE_HOME=" + scratch / "state", std::string("ZEQ_SETTINGS_WAIT_MS=") + c.wait});
    // These lines are entered before the lock is taken, so they are stored without a wait.
    ASSERT_TRUE(shell.Type("load\r")) << shell.Screen();
    ASSERT_TRUE(shell.Type("start\r")) << shell.Screen();
    // A folder can be opened only for reading, which is enough for flock even when the lock is
    // exclusive.
    const int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0) << c.what;
    if (c.ctrlC) {
      // Once the line's end is echoed the line is read: the Ctrl-C lands in
      // the wait for the lock.
      ASSERT_TRUE(shell.TypeUntil("window open Lost.doc\r", "Lost.doc\r\n")) << shell.Screen();
      ASSERT_TRUE(shell.Type(CtrlC)) << c.what << "\n" << shell.Screen();
    } else {
      // The prompt returns once the limit has passed, so no key is needed to end the wait.
      ASSERT_TRUE(shell.Type("window open Lost.doc\r")) << c.what << "\n" << shell.Screen();
    }
    EXPECT_NE(shell.Screen().find("warning: cannot keep the history in " + folder +
                                  "/history: " + c.told),
              std::string::npos)
        << c.what << "\n"
        << shell.Screen();
    // The lock has to be free before the next line, which must reach the file.
    close(held);
    // The line was carried out all the same, and the next is kept.
    ASSERT_TRUE(shell.Type("window open Kept.doc\r")) << c.what << "\n" << shell.Screen();
    EXPECT_EQ(shell.Finish("quit\r"), 0) << c.what << "\n" << shell.Screen();
    // The command took effect although its history line was given up.
    EXPECT_NE(shell.Screen().find("| window \"Lost.doc\""), std::string::npos) << shell.Screen();
    const std::string history = ReadFile(folder + "/history");
    EXPECT_EQ(history.find("Lost.doc"), std::string::npos) << c.what << "\n" << history;
    EXPECT_NE(history.find("Kept.doc"), std::string::npos) << c.what << "\n" << history;
  }
}

// A folder of another user's: whatever they do with it (hold its lock, read
// the lines), the shell keeps nothing there and says so once.
TEST(ShellTerminal, AHistoryFolderOfAnotherUserIsRefusedWithOneLine) {
  // Only root may give a folder to another user, so the test is skipped for anyone else.
  if (geteuid() != 0)
    GTEST_SKIP() << "making a folder of another user needs root";
  const passwd* other = getpwnam("nobody");
  if (!other)
    GTEST_SKIP() << "there is no user nobody to own the folder";
  ScratchFolder scratch;
  const std::string folder = HistoryFolder(scratch, 0777);
  ASSERT_EQ(chown(folder.c_str(), other->pw_uid, other->pw_gid), 0);
  // The lock is held as well, so the owner must be checked before any wait for the lock; otherwise
  // the shell would wait here and give a different reason.
  const int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  TerminalHost shell({"-i", "--memory"}, scratch.Path(), {"XDG_STATE_HOME=" + scratch / "state"});
  ASSERT_TRUE(shell.Type("combo\r")) << shell.Screen();
  ASSERT_TRUE(shell.Type("combo\r")) << shell.Screen();
  EXPECT_EQ(shell.Finish("quit\r"), 0) << shell.Screen();
  close(held);
  const std::string warning = "warning: cannot keep the history in " + folder +
                              "/history: its folder " + folder + " belongs to another user (uid " +
                              std::to_string(other->pw_uid) + ")";
  const std::size_t first = shell.Screen().find(warning);
  EXPECT_NE(first, std::string::npos) << shell.Screen();
  // The search starts one character past the expected warning, so it finds only a further one,
  // whatever its text.
  EXPECT_EQ(shell.Screen().find("warning:", first + 1), std::string::npos) << shell.Screen();
  EXPECT_FALSE(zeq_edges::Exists(folder + "/history"));
  // Unlike the user's own open folder, which is changed to 0700, this one must keep its mode.
  EXPECT_EQ(ModeOf(folder), 0777u); // not the user's to change
}

} // namespace
