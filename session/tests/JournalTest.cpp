// SPDX-License-Identifier: Apache-2.0
// Reading journals: lines, encodings, and the words of a line.
#include "CommandError.h"
#include "JournalCommand.h"
#include "JournalReader.h"
#include "ZEQUnicodeString.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the two steps that turn a journal into commands: JournalReader splits bytes into numbered
// lines or refuses them, and JournalCommand splits one line into words. The word tests run from a
// line to its texts, to the option parts and keyword matches of each word, and back again through
// Quote. The reader tests check the lines of good content and, for bad content, the number of the
// line at fault. No state is shared between the tests.
struct WordsCase {
  const char* line;
  std::vector<std::string> texts;
};

// Quotes group characters without ending a word, so a"b"c is the single word abc. An empty pair of
// quotes still makes a word, while blanks alone make none. Outside quotes a # starts a comment
// even in the middle of a word.
const WordsCase WordsCases[] = {
    {"", {}},
    {"   \t # only a comment", {}},
    {"select w a - in b", {"select", "w", "a", "-", "in", "b"}},
    {"component \"engine block\" name=\"Engine \\\"V8\\\"\"",
     {"component", "engine block", "name=Engine \"V8\""}},
    {"prefs set K \"a # b\" # comment", {"prefs", "set", "K", "a # b"}},
    {"word#comment", {"word"}},
    {"x=\"\" \"\"", {"x=", ""}},
    {"a\"b\"c \"back\\\\slash\"", {"abc", "back\\slash"}},
    {"tab\tseparated\t\twords", {"tab", "separated", "words"}},
};

TEST(JournalCommandTest, SplitsWordsWithQuotesAndComments) {
  for (const WordsCase& c : WordsCases) {
    std::vector<std::string> texts;
    const JournalCommand command = JournalCommand::Parse(c.line);
    for (const JournalWord& word : command.Words())
      texts.push_back(word.text);
    EXPECT_EQ(texts, c.texts) << c.line;
  }
}

TEST(JournalCommandTest, TellsOptionsAndQuotedKeywordsApart) {
  // The words are copied out, so they outlive the temporary command. An option splits at its first
  // '=': k==v has the name k and the value "=v".
  const auto words = JournalCommand::Parse("name=\"a b\" \"type=x\" in \"in\" =v k==v").Words();
  ASSERT_EQ(words.size(), 6u);
  EXPECT_TRUE(words[0].isOption);
  EXPECT_EQ(words[0].optionName, "name");
  EXPECT_EQ(words[0].optionValue, "a b");
  EXPECT_FALSE(words[1].isOption); // the '=' is inside the quotes
  EXPECT_TRUE(words[2].Is("in"));
  EXPECT_FALSE(words[3].Is("in"));
  EXPECT_FALSE(words[4].isOption); // no name before '='
  EXPECT_EQ(words[5].optionValue, "=v");
}

// A backslash as the last character leaves the quote open, and \n or \t inside quotes is an error,
// not a control character or a plain letter.
TEST(JournalCommandTest, RefusesOpenQuotesAndUnknownEscapes) {
  for (const char* line : {"a \"open", "a \"ends with backslash\\", "a \"\\n\"", "\"\\t\""})
    EXPECT_THROW(JournalCommand::Parse(line), CommandError) << line;
}

TEST(JournalCommandTest, AQuotedWordIsReadBackWhole) {
  for (const std::string text : {"", "a b", "say \"hi\"", "back\\slash\\", "# no comment", "k=v"}) {
    const JournalCommand command =
        JournalCommand::Parse("icon " + JournalCommand::Quote(text) + " next");
    // The words on either side show that the quoted one neither vanished when empty nor swallowed
    // its neighbour.
    ASSERT_EQ(command.Words().size(), 3u) << text;
    EXPECT_EQ(command.Words()[1].text, text);
    EXPECT_FALSE(command.Words()[1].isOption) << text;
  }
}

TEST(JournalReaderTest, SplitsLinesAndSkipsAByteOrderMark) {
  std::vector<JournalLine> lines;
  JournalReader::Problem problem;
  ASSERT_TRUE(JournalReader::Split("\xEF\xBB\xBF"
                                   "load\r\n\nstart\nlast",
                                   lines, problem));
  // The empty line is kept and counted, so numbers match the file, starting at 1. The carriage
  // return is dropped, and the last line needs no newline.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "load");
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[3].number, 4);
  EXPECT_EQ(lines[3].text, "last");
}

TEST(JournalReaderTest, RefusesTheWholeJournalAtItsFirstBadLine) {
  struct Case {
    std::string content;
    int line;
  } cases[] = {
      {"load\nprefs set K \"caf\xE9\"\nstart\n", 2},
      {std::string("load\nstart\na\0b\n", 14), 3},
      {"ok\n\xC0\xAF\n", 2},
      {"\xEF\xBB\xBF\xFF\n", 1},
  };
  for (const Case& c : cases) {
    std::vector<JournalLine> lines;
    JournalReader::Problem problem;
    EXPECT_FALSE(JournalReader::Split(c.content, lines, problem));
    EXPECT_EQ(problem.line, c.line);
    // Good lines before the bad one are not handed out either, so no caller can run half a
    // journal.
    EXPECT_TRUE(lines.empty());
  }
}

// The stress file is refused at the line of its first NUL byte or bad byte,
// found here without the reader's help.
TEST(JournalReaderTest, RefusesTheStressFileWhereItFirstGoesWrong) {
  std::ifstream file(ZEQ_UTF8_STRESS_FILE, std::ios::binary);
  if (!file)
    GTEST_SKIP() << "the UTF-8 stress file is not available";
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  int expected = 0, number = 0;
  std::istringstream in(content);
  for (std::string line; std::getline(in, line) && expected == 0;) {
    ++number;
    if (line.find('\0') != std::string::npos || !zeq_utf::IsValidUtf8(line.data(), line.size()))
      expected = number;
  }
  // With no bad line found, the comparison below would prove nothing.
  ASSERT_GT(expected, 0);
  std::unique_ptr<std::istream> checked;
  JournalReader::Problem problem;
  std::istringstream unused;
  EXPECT_FALSE(JournalReader::Open(ZEQ_UTF8_STRESS_FILE, unused, checked, problem));
  EXPECT_EQ(problem.line, expected);
}

} // namespace
