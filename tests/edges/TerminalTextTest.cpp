// SPDX-License-Identifier: Apache-2.0
// Texts that hold escape sequences and other control characters - in the
// history, in names, in catalogs, in file and folder names - reach the
// terminal only escaped: in what journals print, in warnings and errors,
// and in the interactive shell's echo and status line.
#include "HostProcess.h"
#include "ScratchFolder.h"
#include "StoredPreferences.h"
#include "TextChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {
using namespace zeq_edges;

// A window title, a screen clear, a colour, a C1 CSI (U+009B), backspace,
// DEL, shift-out and a carriage return: each would drive a terminal.
const std::string Hostile = "\x1B]0;pwned\x07\x1B[2J\x1B[31m\xC2\x9B"
                            "1m\x08\x7F\x0E\r";
// How the host shows it.
const std::string HostileShown = "\\x1B]0;pwned\\x07\\x1B[2J\\x1B[31m\\u009B1m\\x08\\x7F\\x0E\\x0D";

// `text` with each '@' replaced by `by`.
std::string With(const std::string& text, const std::string& by) {
  std::string out;
  for (char c : text)
    out += c == '@' ? by : std::string(1, c);
  return out;
}

const char* const Catalog = "/catalogs/ZEQPLMToolbarImpactHeader.catalog";

TEST(TerminalText, JournalsPrintDataWithItsControlCharactersEscaped) {
  ScratchFolder scratch;
  // The folders' own names carry the sequence into warnings.
  const std::string resources = scratch / ("resources" + Hostile);
  const std::string settings = scratch / ("settings" + Hostile);
  fs::copy(ZEQ_RESOURCES_FOLDER, resources, fs::copy_options::recursive);
  WriteFile(resources + Catalog,
            With("ZEQPLMToolbarImpactHeader.ClearHistory.StartMsg = \"@clear\"\n"
                 "@ is no line of a catalog\n",
                 Hostile));
  fs::create_directories(settings);
  fs::permissions(settings, fs::perms::owner_all);
  WriteFile(settings + "/" + RepositoryFile, "damaged " + Hostile);
  const std::string journal = "journal" + Hostile;
  WriteFile(scratch / journal,
            With("env set ROQNav_IG_ClearHistory\n"
                 "prefs set MRUName \"@Old/@Older\"\n"
                 "prefs set MRUNameTYPE \"@/Part\"\n"
                 "prefs set \"@Key\" \"@\"\n"
                 "message ZEQPLMToolbarImpactHeader"
                 " ZEQPLMToolbarImpactHeader.ReadyForSelection.StartMsg \"@Ready\"\n"
                 "load\n"
                 "start\n"
                 "component A name=\"@Alpha\" type=\"@\"\n"
                 "component B name=\"@Beta\"\n"
                 "window open \"@W\"\n"
                 "refresh\n"
                 "combo\n"
                 "select \"@W\" A in B\n"
                 "combo\n"
                 "impact\n"
                 "prefs show\n"
                 "\"@\"\n",
                 Hostile));

  HostResult run =
      RunHost({"--settings", settings, "--resources", resources, journal}, "", scratch.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(RawControl(run.out), "");
  EXPECT_EQ(RawControl(run.err), "");
  // Every text arrived, escaped: the history, the catalog's and the
  // journal's messages, the names, the impact's summary and the stored keys
  // and values.
  for (const char* shown :
       {"\"@Old\" icon=\"@\"", "\"@clear\"", "\"@Ready\"", "\"@Beta(@Alpha)\"",
        "impact: 1 component: @Alpha in @Beta", "MRUName = \"@Old/@Older/@Alpha\"", "@Key = \"@\""})
    EXPECT_NE(run.out.find(With(shown, HostileShown)), std::string::npos)
        << With(shown, HostileShown) << "\n"
        << run.out;
  const std::vector<std::string> errors = run.ErrLines();
  ASSERT_EQ(errors.size(), 3u) << run.err;
  EXPECT_NE(errors[0].find(With("settings@/ROQImpactCombo.sqlite3 are damaged", HostileShown)),
            std::string::npos)
      << errors[0];
  EXPECT_NE(errors[1].find("resources" + HostileShown + Catalog + ":2:"), std::string::npos)
      << errors[1];
  EXPECT_EQ(errors[2], With("journal@:17: error: unknown command \"@\"", HostileShown));
}

TEST(TerminalText, NamesGivenOnTheCommandLineAreEscapedInErrors) {
  ScratchFolder scratch;
  const std::vector<std::string> cases[] = {
      {"--resources", scratch / ("missing" + Hostile), "-"},
      {"--" + Hostile},
      {"--settings", scratch.Path(), "journal" + Hostile},
      {"--module", scratch / ("module" + Hostile), "-"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.front());
    HostResult run = RunHost(args, "load\n", scratch.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(RawControl(run.err), "");
    EXPECT_NE(run.err.find(HostileShown), std::string::npos) << run.err;
  }
}

// What the terminal shows once the colours a terminal gets are taken out.
std::string WithoutColours(const std::string& screen) {
  return std::regex_replace(screen, std::regex("\x1B\\[[0-9;]*m"), "");
}

// The lines the shell printed itself, each from where its known beginning
// is found: status lines, the impact command's result and the combo.
std::vector<std::string> PrintedLines(const std::string& screen) {
  std::vector<std::string> printed;
  for (std::string line : SplitLines(screen)) {
    while (!line.empty() && line.back() == '\r')
      line.pop_back();
    for (const char* start : {"status bar:", "impact: ", "combo: ", "* 0 ", "  1 ", "  2 "}) {
      const std::size_t at = line.find(start);
      if (at != std::string::npos) {
        printed.push_back(line.substr(at));
        break;
      }
    }
  }
  return printed;
}

TEST(TerminalText, TheShellShowsThemEscapedInItsOutputAndStatusLine) {
  ScratchFolder scratch;
  const std::string resources = scratch / "resources";
  fs::copy(ZEQ_RESOURCES_FOLDER, resources, fs::copy_options::recursive);
  WriteFile(resources + Catalog,
            With("ZEQPLMToolbarImpactHeader.ReadyForSelection.StartMsg = \"@Ready\"\n", Hostile));

  // The texts that hold control characters come from data (a catalog and
  // the stored history), never from keys typed: how libedit takes typed
  // control keys depends on how they arrive, and is libedit's own affair.
  for (bool colour : {false, true}) {
    SCOPED_TRACE(colour ? "in colour" : "with NO_COLOR");
    const std::string settings = scratch / (colour ? "colour" : "plain");
    HostResult seeded = RunHost(
        {"--settings", settings, "-"},
        With("prefs set MRUName \"@Old\"\nprefs set MRUNameTYPE Part\n", Hostile), scratch.Path());
    ASSERT_EQ(seeded.status, 0) << seeded.err;
    Environment environment;
    if (!colour)
      environment.push_back("NO_COLOR=1");
    TerminalHost shell({"-i", "--settings", settings, "--resources", resources}, scratch.Path(),
                       environment);
    for (const char* line : {"load", "start", "refresh", "component A name=Alpha", "window open W",
                             "select W A", "impact", "combo"})
      ASSERT_TRUE(shell.Type(std::string(line) + "\r")) << shell.Screen();
    EXPECT_EQ(shell.Finish("quit\r"), 0);

    // Only what the shell prints is checked: how libedit echoes and redraws
    // the keys typed is libedit's, and depends on how the keys arrive.
    const std::vector<std::string> printed = PrintedLines(shell.Screen());
    for (const std::string& line : printed) {
      EXPECT_EQ(RawControl(colour ? WithoutColours(line) : line), "") << line;
      if (!colour) {
        EXPECT_EQ(line.find('\x1B'), std::string::npos) << line;
      }
    }
    std::vector<std::string> plain;
    for (const std::string& line : printed)
      plain.push_back(WithoutColours(line));
    for (const std::string& shown :
         {With("status bar: combo \"@Ready\" (line 0 of 2) | no window", HostileShown),
          std::string("status bar: combo \"Alpha\" (line 0 of 2) | window \"W\""),
          // The impact command has put Alpha above it.
          With("  2 \"@Old\" icon=\"Part\"", HostileShown)})
      EXPECT_NE(std::find(plain.begin(), plain.end(), shown), plain.end()) << shown << "\n"
                                                                           << shell.Screen();
  }
}

} // namespace
