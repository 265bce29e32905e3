// SPDX-License-Identifier: Apache-2.0
// Message catalogs: the file format, the user's languages, and which file
// gives which text.
#include "CatalogLoader.h"
#include "CatalogReader.h"
#include "UserLanguages.h"
#include "ZEQMsgCatalog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Feeds catalog lines, locale variables and a small folder tree to the code that turns them into
// message texts. Parsed texts land in a map that this helper reads, giving "(none)" for a key that
// was not loaded, and warnings are gathered through a callback. Environments are plain maps behind
// a lookup function, so the results do not depend on the user's own locale.
std::string Text(const ZEQMsgCatalog::Texts& texts, const std::string& key) {
  auto found = texts.find(key);
  return found == texts.end() ? "(none)" : found->second.ConvertToChar();
}

TEST(CatalogReaderTest, ReadsQuotedTextsAndReportsEachMalformedLine) {
  const std::string content = "# comment\n"
                              "Leading = \"  two spaces\"\n"
                              "  Escapes=\"a \\\"q\\\" \\\\ \\n \\t\"   # trailing comment\n"
                              "NoEquals \"x\"\n"
                              "Unquoted = x\n"
                              "Open = \"x\n"
                              "Trailing = \"x\" y\n"
                              "BadEscape = \"\\q\"\n"
                              "Format = \"%s%n%x /p1\"\r\n"
                              "Bad = \"caf\xE9\"\n"
                              "Later = \"one\"\n"
                              "Later = \"two\"\n";
  ZEQMsgCatalog::Texts texts;
  std::vector<std::string> warnings;
  int read = CatalogReader::Parse(content, "test.catalog", texts,
                                  [&](const std::string& w) { warnings.push_back(w); });
  // Lines are counted, not keys: Leading, Escapes, Format and both lines of Later make five,
  // though the map then holds four keys.
  EXPECT_EQ(read, 5);
  EXPECT_EQ(Text(texts, "Leading"), "  two spaces");
  EXPECT_EQ(Text(texts, "Escapes"), "a \"q\" \\ \n \t");
  EXPECT_EQ(Text(texts, "Format"), "%s%n%x /p1");
  EXPECT_EQ(Text(texts, "Later"), "two");
  EXPECT_EQ(Text(texts, "Bad"), "(none)");
  std::vector<std::string> where;
  // Keeps only the "file:line" part before the first ": ", so the wording of a warning can change
  // without breaking this test.
  for (const std::string& w : warnings)
    where.push_back(w.substr(0, w.find(": ")));
  EXPECT_EQ(where,
            (std::vector<std::string>{"test.catalog:4", "test.catalog:5", "test.catalog:6",
                                      "test.catalog:7", "test.catalog:8", "test.catalog:10"}));
}

// A text of the longest size loads; one byte more is reported and skipped,
// its line's neighbours loading as ever.
TEST(CatalogReaderTest, ATextPastItsLimitIsReportedAndSkipped) {
  // Built from the constant, so Longest stays exactly at the limit and TooLong one byte over it;
  // the expected message below spells the sizes out and must change with the constant.
  const std::string longest(CatalogReader::MaxTextBytes, 't');
  const std::string content =
      "Longest = \"" + longest + "\"\nTooLong = \"" + longest + "t\"\nAfter = \"yes\"\n";
  ZEQMsgCatalog::Texts texts;
  std::vector<std::string> warnings;
  EXPECT_EQ(CatalogReader::Parse(content, "big.catalog", texts,
                                 [&](const std::string& w) { warnings.push_back(w); }),
            2);
  EXPECT_EQ(Text(texts, "Longest"), longest);
  EXPECT_EQ(Text(texts, "TooLong"), "(none)");
  EXPECT_EQ(Text(texts, "After"), "yes");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "big.catalog:2: the text is 65537 bytes long, more than the limit of "
                         "65536; line ignored");
}

// Catalog texts reach the combo through BuildMessage, which must take them
// literally even when they look like formats.
TEST(CatalogReaderTest, TextsAreNeverFormats) {
  // The catalog is reached through static calls and so shared by the tests of this process; it is
  // cleared before and after to keep their texts apart.
  ZEQMsgCatalog::Clear();
  ZEQMsgCatalog::SetLoader([](const std::string&, ZEQMsgCatalog::Texts& texts) {
    CatalogReader::Parse("Key = \"%s%s%n %d\"\n", "c", texts, [](const std::string&) {});
  });
  // No parameters are passed, so the format-like text must come back unchanged; "default" here
  // would mean that the key was not found.
  EXPECT_EQ(
      std::string(ZEQMsgCatalog::BuildMessage("C", "Key", nullptr, 0, ZEQUnicodeString("default"))
                      .ConvertToChar()),
      "%s%s%n %d");
  ZEQMsgCatalog::Clear();
}

TEST(CatalogReaderTest, SurvivesTheStressFileAndLoadsTheLineAfterIt) {
  std::ifstream file(ZEQ_UTF8_STRESS_FILE, std::ios::binary);
  if (!file)
    GTEST_SKIP() << "the UTF-8 stress file is not available";
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The leading line feed ends the file's last line if it has none, so that After starts on a line
  // of its own.
  content += "\nAfter = \"still read\"\n";
  ZEQMsgCatalog::Texts texts;
  int warnings = 0;
  CatalogReader::Parse(content, "stress", texts, [&](const std::string&) { ++warnings; });
  EXPECT_EQ(Text(texts, "After"), "still read");
  // The exact number depends on the stress file, so the test asks only that something was
  // reported.
  EXPECT_GT(warnings, 0);
}

// A variable missing from `environment` counts as not set, while one mapped to "" is set but
// empty; `languages` is the expected list, in order.
struct LanguageCase {
  std::map<std::string, std::string> environment;
  std::vector<std::string> languages;
};

// In the last case "../../etc" is cut at its first '.' and leaves nothing, and "fr/x" is refused
// for its '/', so only "de" remains. The POSIX case expects an empty list because LC_ALL ends the
// search before LANG is read.
const LanguageCase LanguageCases[] = {
    {{}, {}},
    {{{"LANG", "fr_FR.UTF-8"}}, {"fr_FR", "fr"}},
    {{{"LANG", "C.UTF-8"}}, {}},
    {{{"LC_MESSAGES", "de_AT@euro"}, {"LANG", "fr_FR"}}, {"de_AT", "de"}},
    {{{"LC_ALL", "POSIX"}, {"LANG", "fr"}}, {}},
    {{{"LANGUAGE", "sv:de_CH:de"}, {"LC_ALL", "fr"}}, {"sv", "de_CH", "de"}},
    {{{"LANGUAGE", ""}, {"LANG", "de"}}, {"de"}},
    {{{"LANGUAGE", "../../etc:fr/x:de"}}, {"de"}},
};

TEST(UserLanguagesTest, FollowsTheVariablesInTheirOrder) {
  for (const LanguageCase& c : LanguageCases) {
    // The pointer returned belongs to a string in the case's own map, which outlives the call.
    auto lookup = [&](const char* name) -> const char* {
      auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(UserLanguages::FromEnvironment(lookup), c.languages);
  }
}

TEST(CatalogLoaderTest, TheMostWantedLanguageWinsKeyByKey) {
  char pattern[] = "/tmp/zeq-catalogs.XXXXXX";
  // mkdtemp replaces the X's in `pattern` itself, so the folder's name can be read only after this
  // call.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  fs::create_directories(folder + "/catalogs/fr");
  fs::create_directories(folder + "/catalogs/de");
  // Each file holds fewer keys than the one it falls back on: A is in all three, B in the German
  // and the default file, C in the default file alone. Each key therefore shows a different source
  // winning.
  std::ofstream(folder + "/catalogs/Cat.catalog") << "A = \"default A\"\nB = \"default B\"\n"
                                                     "C = \"default C\"\n";
  std::ofstream(folder + "/catalogs/de/Cat.catalog") << "A = \"de A\"\nB = \"de B\"\n";
  std::ofstream(folder + "/catalogs/fr/Cat.catalog") << "A = \"fr A\"\n";
  std::map<std::string, std::string> environment = {{"LANGUAGE", "fr:de"}};
  CatalogLoader loader(
      folder,
      [&](const char* name) -> const char* {
        auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
      },
      [](const std::string&) {});
  ZEQMsgCatalog::Texts texts;
  loader.Load("Cat", texts);
  EXPECT_EQ(Text(texts, "A"), "fr A");
  EXPECT_EQ(Text(texts, "B"), "de B");
  EXPECT_EQ(Text(texts, "C"), "default C");
  ZEQMsgCatalog::Texts none;
  // Seen from the catalogs folder this path leads back to the Cat.catalog written above, so an
  // empty result shows that the name was refused, not that the file was missing.
  loader.Load("../catalogs/Cat", none);
  EXPECT_TRUE(none.empty());
  fs::remove_all(folder);
}

} // namespace
