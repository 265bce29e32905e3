// SPDX-License-Identifier: Apache-2.0
// The zeq-host(1) page and --help describe the same program: the same
// options, every journal command, the variables the help names, the version.
#include "CommandLine.h"
#include "JournalLanguage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string ManPage() {
  std::ifstream file(ZEQ_MAN_PAGE);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The lines of section `name` (".SH NAME" up to the next .SH).
std::string Section(const std::string& page, const std::string& name) {
  std::size_t start = page.find(".SH " + name + "\n");
  if (start == std::string::npos)
    return "";
  std::size_t end = page.find("\n.SH ", start + 1);
  return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The heads of the .TP entries of `section`: the line after each .TP.
std::vector<std::string> EntryHeads(const std::string& section) {
  std::vector<std::string> heads;
  std::istringstream lines(section);
  for (std::string line; std::getline(lines, line);)
    if (line == ".TP" && std::getline(lines, line))
      heads.push_back(line);
  return heads;
}

std::set<std::string> Matches(const std::string& text, const std::string& pattern) {
  std::set<std::string> found;
  const std::regex expression(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), expression);
       it != std::sregex_iterator(); ++it)
    found.insert((*it)[1].str());
  return found;
}

TEST(ManPageTest, DescribesTheOptionsTheHelpLists) {
  const std::string page = ManPage();
  ASSERT_FALSE(page.empty()) << "cannot read " << ZEQ_MAN_PAGE;
  std::string manHeads;
  for (const std::string& head : EntryHeads(Section(page, "OPTIONS")))
    manHeads += head + "\n";
  // The page writes a dash as "\-".
  manHeads = std::regex_replace(manHeads, std::regex(R"(\\-)"), "-");

  std::string helpHeads;
  std::istringstream help(CommandLine::Usage());
  // An option's row starts with it; the rows that go on with its text are
  // indented further.
  for (std::string line; std::getline(help, line);) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && start <= 6 && line[start] == '-')
      helpHeads += line.substr(0, line.find("  ", start)) + "\n";
  }

  const std::string option = R"((--?[a-z][a-z-]*))";
  EXPECT_EQ(Matches(manHeads, option), Matches(helpHeads, option));
  EXPECT_GE(Matches(helpHeads, option).size(), 10u) << helpHeads;
}

TEST(ManPageTest, DescribesEveryJournalCommand) {
  const std::string page = ManPage();
  std::set<std::string> heads;
  for (const std::string& head : EntryHeads(Section(page, "JOURNALS")))
    heads.insert(head);
  std::string all;
  for (const std::string& head : heads)
    all += head + "\n";
  for (const JournalLanguage::Command& command : JournalLanguage::Commands()) {
    if (!command.handler)
      continue; // the shell's own
    const std::string name = command.name;
    EXPECT_TRUE(std::regex_search(all, std::regex("[ \"]" + name + "\\b")))
        << name << " has no entry under JOURNALS";
  }
}

TEST(ManPageTest, NamesTheVariablesTheHelpNamesAndTheVersion) {
  const std::string page = ManPage();
  const std::string environment = Section(page, "ENVIRONMENT");
  for (const std::string& variable : Matches(CommandLine::Usage(), R"(\$([A-Z_]+))"))
    EXPECT_NE(environment.find(".B " + variable + "\n"), std::string::npos)
        << variable << " is not under ENVIRONMENT";
  EXPECT_NE(page.find("\"zeq-host " ZEQ_VERSION "\""), std::string::npos)
      << "the page's title line does not give version " ZEQ_VERSION;
}

} // namespace
