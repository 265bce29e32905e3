// SPDX-License-Identifier: Apache-2.0
// The shell's help and completion, read from the language's table, apart
// from any terminal.
#include "Shell.h"
#include "CommandError.h"
#include "HostReset.h"
#include "HostSession.h"
#include "JournalLanguage.h"
#include "SessionJournal.h"
#include "StreamOutput.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The newline that ends the text starts no row of its own: "a\nb\n" gives two rows.
std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);)
    rows.push_back(row);
  return rows;
}

TEST(ShellHelpTest, TheListFitsA24By80Terminal) {
  const std::vector<std::string> rows = Rows(JournalLanguage::Help());
  EXPECT_LE(rows.size(), 23u); // and the prompt below it
  for (const std::string& row : rows)
    EXPECT_LE(row.size(), 80u) << row;
}

TEST(ShellHelpTest, EveryCommandOfTheLanguageIsListedAndExplainedWithAnExample) {
  const std::string list = JournalLanguage::Help();
  for (const JournalLanguage::Command& command : JournalLanguage::Commands()) {
    const std::string name = command.name;
    // The spaces on both sides make this the command's own row: a longer name that merely begins
    // with this one does not match.
    EXPECT_NE(list.find("  " + name + " "), std::string::npos) << name;
    const std::string one = JournalLanguage::Help(name);
    for (const JournalLanguage::Form& form : command.forms)
      EXPECT_NE(one.find(std::string("\n  ") + form.usage + "\n"), std::string::npos) << one;
    // The text searched for is 11 characters long (8 for "example:", the newline and two spaces),
    // so `example + 11` is where the example begins, and it must begin with the command's name.
    // ASSERT stops the test when nothing is found, as npos + 11 would wrap round to 10 and compare
    // an unrelated place.
    const std::size_t example = one.find("example:\n  ");
    ASSERT_NE(example, std::string::npos) << one;
    EXPECT_EQ(one.compare(example + 11, name.size(), name), 0) << one;
  }
}

// Help's words are part of what a user sees: a change to the table that
// changes them shows here.
TEST(ShellHelpTest, OneCommandIsExplainedWithItsFormsAndExample) {
  // The usage stands two spaces in and its explanation six; a form with no explanation, as in
  // help's own entry below, has just the usage row.
  EXPECT_EQ(JournalLanguage::Help("env"),
            "env: set or remove a variable of the host process\n"
            "usage:\n"
            "  env set NAME [VALUE]\n"
            "      set a variable of the host process (VALUE defaults to 1)\n"
            "  env unset NAME\n"
            "      remove a variable of the host process\n"
            "example:\n"
            "  env set ROQNav_IG_ClearHistory\n");
  EXPECT_EQ(JournalLanguage::Help("help"), "help: list the commands, or explain one\n"
                                           "usage:\n"
                                           "  help [COMMAND]\n"
                                           "example:\n"
                                           "  help window\n");
}

TEST(ShellHelpTest, AMistypedCommandGetsTheNearestOne) {
  // Two swapped letters still lead to window, while a word near no command is sent to the list
  // instead. Each pair holds two `const char*`, so the rows share one type although their texts
  // differ in length.
  for (const auto& [typed, error] :
       {std::pair{"wnidow", "no command \"wnidow\" (did you mean help window?)"},
        std::pair{"xyzzy", "no command \"xyzzy\" (help lists them)"}}) {
    try {
      JournalLanguage::Help(typed);
      ADD_FAILURE() << typed << " was explained";
    } catch (const CommandError& e) {
      EXPECT_STREQ(e.what(), error);
    }
  }
}

// A shell over a real session and journal, with three components and two open documents for the
// completions to offer.
class ShellCompletionTest : public ::testing::Test {
protected:
  // GoogleTest builds the fixture's members before it calls SetUp, so the session already exists
  // when the host is reset and the lines are run.
  void SetUp() override {
    zeq_test::ResetHost();
    for (const char* line : {"component bolt", "component beam", "component nut",
                             "window open A.doc", "window open B.doc"})
      journal.RunLine(line, false, out);
  }
  // The session ends before the host under it is reset; the members are destroyed only after this.
  void TearDown() override {
    session.End();
    zeq_test::ResetHost();
  }

  // The order of declaration is the order of construction: each object below is built from ones
  // above it, so moving one up would hand it something not yet built.
  std::ostringstream out, err;
  std::istringstream in;
  StreamOutput output{out, err};
  HostSession session{HostSession::Options{}, output};
  SessionJournal journal{session};
  Shell shell{journal, in, out, err, Shell::Style{}};
};

// `before` holds the finished words and `partial` the one being typed; an empty `partial` is a
// word not yet begun.
struct CompletionCase {
  std::vector<std::string> before;
  const char* partial;
  std::vector<std::string> expected;
};

// The place decides as much as the letters: "B" after select offers a document, "b" after `select
// A.doc` offers components. Nothing is offered for a new document's name, after an unknown
// subcommand or once the command is complete. The vectors are compared in order, so the offers
// must come sorted: beam before bolt, though bolt was made first.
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
      {{"window", "open", "C.doc"}, "", {"cso=no", "editor=no", "path=empty", "path=plain"}},
      {{"window", "close", "A.doc"}, "", {}},
      {{"window", "shut"}, "", {}},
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
    // The words typed so far, joined only to show which case failed.
    std::string line;
    for (const std::string& word : c.before)
      line += word + " ";
    EXPECT_EQ(shell.Completions(c.before, c.partial), c.expected) << line << c.partial;
  }
}

} // namespace
