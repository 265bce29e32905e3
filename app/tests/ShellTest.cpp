// SPDX-License-Identifier: Apache-2.0
// The shell's help and completion, apart from any terminal.
#include "Shell.h"
#include "CommandError.h"
#include "HostReset.h"
#include "HostSession.h"
#include "JournalCommand.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);)
    rows.push_back(row);
  return rows;
}

TEST(ShellHelpTest, TheListFitsA24By80Terminal) {
  const std::vector<std::string> rows = Rows(Shell::Help());
  EXPECT_LE(rows.size(), 23u); // and the prompt below it
  for (const std::string& row : rows)
    EXPECT_LE(row.size(), 80u) << row;
}

TEST(ShellHelpTest, EveryCommandOfTheLanguageIsListedAndExplainedWithAnExample) {
  const std::string list = Shell::Help();
  for (const HostSession::CommandHelp& command : HostSession::Commands()) {
    const std::string usage = command.usage;
    const std::string name = usage.substr(0, usage.find(' '));
    EXPECT_NE(list.find("  " + name + " "), std::string::npos) << name;
    const std::string one = Shell::Help(name);
    EXPECT_NE(one.find(usage), std::string::npos) << one;
    const std::size_t example = one.find("example:\n  ");
    ASSERT_NE(example, std::string::npos) << one;
    EXPECT_EQ(one.compare(example + 11, name.size(), name), 0) << one;
  }
}

TEST(ShellHelpTest, AMistypedCommandGetsTheNearestOne) {
  for (const auto& [typed, error] :
       {std::pair{"wnidow", "no command \"wnidow\" (did you mean help window?)"},
        std::pair{"xyzzy", "no command \"xyzzy\" (help lists them)"}}) {
    try {
      Shell::Help(typed);
      ADD_FAILURE() << typed << " was explained";
    } catch (const CommandError& e) {
      EXPECT_STREQ(e.what(), error);
    }
  }
}

class ShellCompletionTest : public ::testing::Test {
protected:
  void SetUp() override {
    zeq_test::ResetHost();
    for (const char* line : {"component bolt", "component beam", "component nut",
                             "window open A.doc", "window open B.doc"})
      session.Execute(JournalCommand::Parse(line));
  }
  void TearDown() override {
    session.End();
    zeq_test::ResetHost();
  }

  std::ostringstream out, err;
  std::istringstream in;
  HostSession session{HostSession::Options{}, out, err};
  Shell shell{session, in, out, err, Shell::Style{}};
};

struct CompletionCase {
  std::vector<std::string> before;
  const char* partial;
  std::vector<std::string> expected;
};

TEST_F(ShellCompletionTest, OffersWhatFitsWhereTheWordStands) {
  const CompletionCase cases[] = {
      {{}, "wi", {"window"}},
      {{}, "c", {"combo", "component"}},
      {{}, "zz", {}},
      {{"help"}, "pi", {"pick"}},
      {{"window"}, "", {"activate", "close", "open"}},
      {{"window", "activate"}, "", {"A.doc", "B.doc"}},
      {{"window", "open"}, "", {}},
      {{"window", "open", "C.doc"}, "pa", {"path=empty", "path=plain"}},
      {{"select"}, "B", {"B.doc"}},
      {{"select", "A.doc"}, "b", {"beam", "bolt"}},
      {{"select", "A.doc", "bolt"}, "i", {"in"}},
      {{"component", "pin"}, "", {"name=", "noalias", "type="}},
      {{"env"}, "u", {"unset"}},
      {{"env", "set"}, "RO", {"ROQNav_IG_ClearHistory"}},
      {{"prefs"}, "s", {"set", "set-int", "show"}},
      {{"combo"}, "", {}},
  };
  for (const CompletionCase& c : cases) {
    std::string line;
    for (const std::string& word : c.before)
      line += word + " ";
    EXPECT_EQ(shell.Completions(c.before, c.partial), c.expected) << line << c.partial;
  }
}

} // namespace
