// SPDX-License-Identifier: Apache-2.0
// The host's strings: UTF-8 to UTF-16 and back, searching, number
// formatting, and the narrow string.
#include "ZEQString.h"
#include "ZEQToken.h"
#include "ZEQUnicodeString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::u16string Decode(const std::string& bytes) {
  return zeq_utf::DecodeUtf8(bytes.data(), bytes.size());
}

/// What the host makes of `bytes`, back in UTF-8.
std::string Reencoded(const std::string& bytes) {
  return zeq_utf::EncodeUtf8(Decode(bytes));
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
    out += ' ';
  }
  return out;
}

// The decoder stress file of tests/host/data, named by CTest: a path taken
// from the source's own name would follow the build's file-prefix maps.
// Run without it the tests skip, saying so; a file named but unreadable, or
// not the stress file, fails them.
class Utf8StressFileTest : public testing::Test {
protected:
  void SetUp() override {
    const char* path = std::getenv("ZEQ_UTF8_STRESS_FILE");
    if (path == nullptr || *path == '\0')
      GTEST_SKIP() << "ZEQ_UTF8_STRESS_FILE names no stress file (CTest sets it)";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read the stress file " << path;
    std::ostringstream text;
    text << in.rdbuf();
    file = text.str();
    ASSERT_GT(file.size(), 20000u) << path << " is too short to be the stress file";
  }

  std::string file;
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

/// UTF-16 units that valid UTF-8 `bytes` need, counted without decoding:
/// one per lead byte, two for a four-byte sequence.
std::size_t Utf16UnitsOfValid(const std::string& bytes) {
  std::size_t units = 0;
  for (unsigned char b : bytes) {
    if ((b & 0xC0) != 0x80)
      ++units;
    if (b >= 0xF0)
      ++units;
  }
  return units;
}

/// The original multi-byte scheme (up to six bytes) that the file's
/// section 2 names by code point and length.
std::string OldSchemeBytes(unsigned long codePoint, int length) {
  if (length == 1)
    return std::string(1, static_cast<char>(codePoint));
  std::string bytes(
      1, static_cast<char>(((0xFF << (8 - length)) & 0xFF) | (codePoint >> (6 * (length - 1)))));
  for (int k = length - 2; k >= 0; --k)
    bytes += static_cast<char>(0x80 | ((codePoint >> (6 * k)) & 0x3F));
  return bytes;
}

/// The original bytes of the test lines that do not spell them out.
const std::map<std::string, std::string>& UnspelledBytes() {
  static const std::map<std::string, std::string> bytes = [] {
    std::map<std::string, std::string> m = {
        {"3.1.1", "\x80"},
        {"3.1.2", "\xbf"},
        {"3.1.3", "\x80\xbf"},
        {"3.1.4", "\x80\xbf\x80"},
        {"3.1.5", "\x80\xbf\x80\xbf"},
        {"3.1.6", "\x80\xbf\x80\xbf\x80"},
        {"3.1.7", "\x80\xbf\x80\xbf\x80\xbf"},
        {"3.1.8", "\x80\xbf\x80\xbf\x80\xbf\x80"},
        {"3.3.1", "\xc0"},
        {"3.3.2", "\xe0\x80"},
        {"3.3.3", "\xf0\x80\x80"},
        {"3.3.4", "\xf8\x80\x80\x80"},
        {"3.3.5", "\xfc\x80\x80\x80\x80"},
        {"3.3.6", "\xdf"},
        {"3.3.7", "\xef\xbf"},
        {"3.3.8", "\xf7\xbf\xbf"},
        {"3.3.9", "\xfb\xbf\xbf\xbf"},
        {"3.3.10", "\xfd\xbf\xbf\xbf\xbf"},
    };
    std::string all;
    for (int i = 1; i <= 10; ++i)
      all += m.at("3.3." + std::to_string(i));
    m["3.4"] = all;
    return m;
  }();
  return bytes;
}

std::string Repeated(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i)
    out += text;
  return out;
}

bool IsHexByte(const std::string& token) {
  return token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
         std::isxdigit(static_cast<unsigned char>(token[1]));
}

/// The bytes a line names in hex just before its quoted text
/// ("4.1.1 U+002F = c0 af = "..."), or "" when it names none.
std::string SpelledBytes(const std::string& line) {
  std::size_t quote = line.find("= \"");
  if (quote == std::string::npos)
    return "";
  std::istringstream words(line.substr(0, quote));
  std::vector<std::string> tokens;
  for (std::string w; words >> w;)
    tokens.push_back(w);
  std::string bytes;
  std::size_t first = tokens.size();
  while (first > 0 && IsHexByte(tokens[first - 1]))
    --first;
  for (std::size_t i = first; i < tokens.size(); ++i)
    bytes += static_cast<char>(std::stoi(tokens[i], nullptr, 16));
  return bytes;
}

} // namespace

TEST_F(Utf8StressFileTest, EveryLineDecodesAndComesBackUnchanged) {
  std::vector<std::string> lines = SplitLines(file);
  ASSERT_EQ(lines[lines.size() - 2].substr(0, 7), "THE END");
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    ZEQUnicodeString text{ZEQString(line)};
    EXPECT_EQ(text.ConvertToString().Std(), line) << "line " << n + 1;
    EXPECT_EQ(static_cast<std::size_t>(text.GetLengthInChar()), Utf16UnitsOfValid(line))
        << "line " << n + 1;
  }

  // The file holds U+FFFD as text; decoding must not add any of its own.
  std::size_t replaced = 99;
  std::u16string all = zeq_utf::DecodeUtf8(file.data(), file.size(), &replaced);
  EXPECT_EQ(replaced, 0u);
  std::size_t inFile = 0;
  for (std::size_t at = 0; (at = file.find("\xEF\xBF\xBD", at)) != std::string::npos; at += 3)
    ++inFile;
  EXPECT_EQ(static_cast<std::size_t>(std::count(all.begin(), all.end(), u'\uFFFD')), inFile);
  EXPECT_TRUE(zeq_utf::IsValidUtf8(file.data(), file.size()));
}

TEST_F(Utf8StressFileTest, EachTestLineDecodesAsTheFileShowsIt) {
  std::vector<std::string> lines = SplitLines(file);
  const std::regex labelled(R"(^(\d+\.\d+(\.\d+)?)\s)");
  const std::regex byCodePoint(R"((\d) bytes? +\(U-([0-9A-F]{8})\))");
  std::set<std::string> checked, expected;
  for (const std::string& line : lines) {
    std::smatch m;
    if (!std::regex_search(line, m, labelled))
      continue;
    std::string label = m[1];
    std::size_t open = line.find('"'), close = line.rfind('"');
    if (label.rfind("5.3", 0) != 0 && label.find('.', 2) != std::string::npos)
      expected.insert(label); // every x.y.z test line of sections 2 to 5.2
    if (open == std::string::npos || close == open)
      continue; // a heading, or a quote spanning lines
    std::string shown = line.substr(open + 1, close - open - 1);

    std::string original = SpelledBytes(line);
    std::smatch cp;
    if (original.empty() && std::regex_search(line, cp, byCodePoint))
      original = OldSchemeBytes(std::stoul(cp[2], nullptr, 16), std::stoi(cp[1]));
    auto unspelled = UnspelledBytes().find(label);
    if (original.empty() && unspelled != UnspelledBytes().end())
      original = unspelled->second;
    if (original.empty())
      continue;
    // Our copy of the file folds each encoded surrogate into one
    // replacement. By the maximal-subpart rule ED followed by A0..BF is
    // already ill-formed at its second byte, so every byte stands alone.
    if (label.rfind("5.1.", 0) == 0 || label.rfind("5.2.", 0) == 0)
      shown = Repeated("\xEF\xBF\xBD", original.size());
    EXPECT_EQ(Reencoded(original), shown) << label << ": " << Hex(original);
    checked.insert(label);
  }
  // The blocks whose quote spans lines have a test of their own.
  EXPECT_FALSE(expected.empty()) << "the stress file holds no test line";
  for (const std::string& label : expected) {
    if (label.rfind("3.1.9", 0) != 0 && label.rfind("3.2.", 0) != 0) {
      EXPECT_TRUE(checked.count(label)) << label << " was not checked";
    }
  }
}

TEST_F(Utf8StressFileTest, LonelyBytesAcrossLinesEachBecomeOneReplacement) {
  // The blocks whose quote spans lines: the bytes, each followed by what
  // the file puts after it, and how many replacements the block shows.
  struct Block {
    const char* label;
    unsigned first, last;
    const char* after;
  } blocks[] = {
      {"3.1.9", 0x80, 0xbf, ""},  {"3.2.1", 0xc0, 0xdf, " "}, {"3.2.2", 0xe0, 0xef, " "},
      {"3.2.3", 0xf0, 0xf7, " "}, {"3.2.4", 0xf8, 0xfb, " "}, {"3.2.5", 0xfc, 0xfd, " "},
  };
  for (const Block& b : blocks) {
    std::size_t start = file.find(std::string("\n") + b.label + " ");
    ASSERT_NE(start, std::string::npos) << b.label;
    std::size_t open = file.find('"', start);
    std::size_t close = file.find('"', open + 1);
    std::string quoted = file.substr(open + 1, close - open - 1);
    std::size_t shown = 0;
    for (std::size_t at = 0; (at = quoted.find("\xEF\xBF\xBD", at)) != std::string::npos; at += 3)
      ++shown;

    std::string original;
    std::u16string expected;
    for (unsigned byte = b.first; byte <= b.last; ++byte) {
      original += static_cast<char>(byte);
      original += b.after;
    }
    for (std::size_t i = 0; i < shown; ++i)
      expected += u'\uFFFD' + Decode(b.after);
    EXPECT_EQ(Decode(original), expected) << b.label << ": " << Hex(original);
  }
}

TEST(UnicodeStringTest, MalformedInputBecomesOneReplacementPerMaximalSubpart) {
  struct Case {
    const char* what;
    const char* utf8;
    std::u16string expected;
  } cases[] = {
      // The worked example of the Unicode standard for this practice.
      {"mixed",
       "a\xF1\x80\x80\xE1\x80\xC2"
       "b\x80"
       "c\x80\xBF"
       "d",
       u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
      {"truncated at the end", "ab\xE2\x82", u"ab\uFFFD"},
      {"truncated before ASCII", "\xE2\x82z", u"\uFFFDz"},
      {"encoded surrogate", "\xED\xA0\x80z", u"\uFFFD\uFFFD\uFFFDz"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"impossible bytes", "\xFE\xFF", u"\uFFFD\uFFFD"},
      {"four bytes, valid", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const Case& c : cases) {
    ZEQUnicodeString text(c.utf8);
    EXPECT_EQ(text.Units(), c.expected) << c.what;
    // What comes out is valid UTF-8 again.
    std::string narrow = text.ConvertToChar();
    EXPECT_TRUE(zeq_utf::IsValidUtf8(narrow.data(), narrow.size())) << c.what;
  }
}

TEST(UnicodeStringTest, UnpairedSurrogatesBecomeReplacementsInTheNarrowView) {
  struct Case {
    const char* what;
    std::u16string units;
    const char* narrow;
  } cases[] = {
      {"pair", u"a\U00010000b",
       "a\xF0\x90\x80\x80"
       "b"},
      {"lone high", std::u16string{u'a', char16_t(0xD800), u'b'},
       "a\xEF\xBF\xBD"
       "b"},
      {"lone low", std::u16string{u'a', char16_t(0xDC00)}, "a\xEF\xBF\xBD"},
      {"reversed", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"high at the end", std::u16string{char16_t(0xDBFF)}, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(ZEQUnicodeString(c.units).ConvertToChar(), c.narrow) << c.what;
}

// Narrow forms are encoded in pieces and in place when short: every length
// around those bounds, with a pair or a lone high surrogate at each place a
// piece could end, encodes as unit by unit would.
TEST(UnicodeStringTest, NarrowFormsOfEveryLengthAroundTheirBuffers) {
  struct Unit {
    std::u16string units;
    std::string utf8;
  } const units[] = {{u"a", "a"},
                     {u"\u00e9", "\xC3\xA9"},
                     {u"\u2215", "\xE2\x88\x95"},
                     {u"\U00010000", "\xF0\x90\x80\x80"},
                     {std::u16string{char16_t(0xD800)}, "\xEF\xBF\xBD"}};
  for (std::size_t filler : {0, 1, 2}) {
    for (std::size_t length : {1, 20, 21, 22, 63, 64, 127, 128, 129, 254, 255, 256, 257, 600}) {
      std::u16string text;
      std::string expected;
      for (std::size_t i = 0; text.size() < length; ++i) {
        // Mostly the filler, the other units around each place a piece ends.
        const std::size_t near = text.size() % 128;
        const Unit& unit = units[near >= 125 || near <= 1 ? i % 5 : filler];
        text += unit.units;
        expected += unit.utf8;
      }
      SCOPED_TRACE("filler " + std::to_string(filler) + ", " + std::to_string(text.size()) +
                   " units");
      const ZEQUnicodeString string(text);
      EXPECT_EQ(string.ConvertToChar(), expected);
      EXPECT_EQ(string.ConvertToString().View(), expected);
      EXPECT_EQ(zeq_utf::EncodeUtf8(text), expected);
    }
  }
}

TEST(UnicodeStringTest, NullAndEmptyInputsGiveTheEmptyString) {
  const char* none = nullptr;
  EXPECT_TRUE(ZEQUnicodeString(none).IsEmpty());
  EXPECT_TRUE(ZEQUnicodeString(static_cast<const ZEQUnicodeChar*>(nullptr), 3).IsEmpty());
  const ZEQUnicodeChar slash = u'/';
  EXPECT_TRUE(ZEQUnicodeString(&slash, 0).IsEmpty());
  EXPECT_TRUE(ZEQUnicodeString(&slash, -1).IsEmpty());
  EXPECT_EQ(ZEQUnicodeString(&slash, 1), "/");
  ZEQUnicodeString text("Pump");
  text = none;
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_STREQ(text.ConvertToChar(), "");
}

TEST(UnicodeStringTest, LengthCountsUtf16Units) {
  struct Case {
    const char* utf8;
    int units;
  } cases[] = {
      {"", 0},     {"Pump", 4},     {"\xC3\xA9", 1}, {"\xE2\x82\xAC", 1}, {"\xF0\x90\x80\x80", 2},
      {"\xC0", 1}, {"a\xE2\x82", 2}};
  for (const Case& c : cases)
    EXPECT_EQ(ZEQUnicodeString(c.utf8).GetLengthInChar(), c.units) << Hex(c.utf8);
}

TEST(UnicodeStringTest, NarrowViewOutlivesAnotherConversionOfTheSameText) {
  // Host operations convert texts for their own use (traces, keys); a view
  // that the caller holds must survive that while the text is unchanged.
  ZEQUnicodeString text("Engine(Bolt) and a text too long for any small buffer");
  const char* held = text.ConvertToChar();
  const char* again = text.ConvertToChar();
  EXPECT_STREQ(held, "Engine(Bolt) and a text too long for any small buffer");
  EXPECT_STREQ(again, held);

  ZEQUnicodeString other("Valve");
  const char* otherView = other.ConvertToChar();
  EXPECT_STREQ(held, "Engine(Bolt) and a text too long for any small buffer");
  EXPECT_STREQ(otherView, "Valve");
}

TEST(UnicodeStringTest, OrdinaryOperations) {
  ZEQUnicodeString pump("Pump");
  ZEQUnicodeString copy(pump);
  EXPECT_EQ(copy, pump);
  copy.Append(ZEQUnicodeString("/")).Append(ZEQUnicodeString("Valve"));
  EXPECT_EQ(copy, "Pump/Valve");
  EXPECT_EQ(pump, "Pump") << "a copy is independent";
  EXPECT_EQ(pump + "/\xC3\xA9", "Pump/\xC3\xA9");
  EXPECT_EQ(pump + ZEQUnicodeString("s"), "Pumps");
  EXPECT_NE(pump, ZEQUnicodeString("pump"));
  EXPECT_FALSE(pump == "Pum");
  EXPECT_FALSE(pump == "Pumps");
  EXPECT_TRUE(ZEQUnicodeString("\xC3\xA9t\xC3\xA9") == "\xC3\xA9t\xC3\xA9");
  EXPECT_FALSE(ZEQUnicodeString("ete") == "\xC3\xA9t\xC3\xA9");
  EXPECT_TRUE(ZEQUnicodeString() == static_cast<const char*>(nullptr));
  ZEQUnicodeString assigned;
  assigned = pump;
  EXPECT_EQ(assigned, pump);
  ZEQUnicodeString moved(std::move(assigned));
  EXPECT_EQ(moved, pump);
  EXPECT_EQ(ZEQUnicodeString(ZEQString("Gear")), "Gear");
  EXPECT_EQ(ZEQUnicodeString("Gear").ConvertToString(), ZEQString("Gear"));
}

TEST(UnicodeStringTest, FindPositionGivesTheFirstOccurrenceOrMinusOne) {
  const ZEQUnicodeString text("Pump/Valve/Pump");
  struct Case {
    const char* pattern;
    int start;
    int expected;
  } cases[] = {
      {"Pump", 0, 0},
      {"Pump", 1, 11},
      {"Valve", 0, 5},
      {"/", 5, 10},
      {"Gear", 0, -1},
      {"pump", 0, -1},
      {"Pump/Valve/Pump/", 0, -1},
      {"", 0, 0},
      {"", 15, 15},
      {"", 16, -1},
      {"Pump", 15, -1},
      {"Pump", 16, -1},
      {"Pump", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text.FindPosition(ZEQUnicodeString(c.pattern), c.start), c.expected)
        << '"' << c.pattern << "\" from " << c.start;
    EXPECT_EQ(text.SearchSubString(ZEQUnicodeString(c.pattern), c.start, 1), c.expected)
        << '"' << c.pattern << "\" from " << c.start << ", mode 1";
    EXPECT_EQ(text.FindPosition(c.pattern, c.start), c.expected)
        << '"' << c.pattern << "\" from " << c.start << ", as a literal";
  }
  // A literal pattern beyond ASCII is found like its converted form.
  EXPECT_EQ(ZEQUnicodeString("Pompe \xC3\xA0 eau").FindPosition("\xC3\xA0 e"), 6);
  EXPECT_EQ(ZEQUnicodeString("Pompe").FindPosition(static_cast<const char*>(nullptr)), -1);
  // Positions count UTF-16 units: e-acute is one, U+10000 two.
  EXPECT_EQ(ZEQUnicodeString("\xC3\xA9\xF0\x90\x80\x80/x").FindPosition(ZEQUnicodeString("/")), 3);
  EXPECT_EQ(ZEQUnicodeString("").FindPosition(ZEQUnicodeString("a")), -1);
  // Near the end of a long text, a match before the start is not found,
  // in either form.
  const std::u16string tail = std::u16string(30, u'x') + u"ROQxROQ";
  EXPECT_EQ(ZEQUnicodeString(tail).FindPosition("ROQ", 31), 34);
  EXPECT_EQ(ZEQUnicodeString(u"\u0100" + tail).Substring(1, 100).FindPosition("ROQ", 31), 34);
}

// Literals are compared in place, without a conversion; they must answer as
// their converted forms do, whatever their length beside the text's, and
// wherever in a long text the pattern lies.
TEST(UnicodeStringTest, LiteralsAnswerAsTheirConvertedForms) {
  std::vector<ZEQUnicodeString> texts;
  for (const char* text : {"", "a", "xxa\xE2\x82\xAC", "\xE2\x82\xAC", "Simulation Folder"})
    texts.emplace_back(text);
  texts.emplace_back(u"a\0b", 3); // a NUL unit inside
  // Several first units in one stretch, only a later one matching; a match
  // past the first stretch; a part that does not start its units.
  texts.emplace_back("xRxRxROQxxxxxxxxxx");
  texts.emplace_back("RRRRRRRRRROQ");
  texts.push_back(ZEQUnicodeString("--RRRRRRROQx--").Substring(2, 10));
  // A first unit too near the end to begin the pattern.
  texts.emplace_back("xxxxxxxxRO");
  texts.emplace_back("xxxxxxxR");
  for (int at = 0; at < 12; ++at) { // the pattern at each offset of a long text
    std::u16string units(40, u'x');
    units.replace(static_cast<std::size_t>(at) * 3, 3, u"ROQ");
    texts.emplace_back(units.data(), static_cast<int>(units.size()));
    // The same units held as UTF-16.
    texts.push_back(ZEQUnicodeString(u"\u0100" + units).Substring(1, units.size()));
  }
  const char* const patterns[] = {"",
                                  "a",
                                  "a\xE2\x82\xAC",
                                  "\xE2\x82\xAC",
                                  "ROQ",
                                  "ROQx",
                                  "xROQ",
                                  "Simulation Folder",
                                  "Simulation Folders",
                                  "\xFF",
                                  "x\xE2\x82\xAC"};
  for (const ZEQUnicodeString& text : texts) {
    for (const char* pattern : patterns) {
      const ZEQUnicodeString converted(pattern);
      for (int start : {0, 1, 3}) {
        EXPECT_EQ(text.FindPosition(pattern, start), text.FindPosition(converted, start))
            << text.ConvertToChar() << " / " << pattern << " from " << start;
      }
      EXPECT_EQ(text == pattern, text == converted) << text.ConvertToChar() << " == " << pattern;
    }
  }
}

// An interned text is made once per distinct text and never goes: copies
// of it come and go freely, and changing one leaves the interned text alone.
TEST(UnicodeStringTest, InternedTextsAreMadeOnceAndNeverChange) {
  const ZEQUnicodeString part = ZEQUnicodeString::Interned(ZEQUnicodeString("MechanicalPart"));
  const ZEQUnicodeString again = ZEQUnicodeString::Interned(ZEQUnicodeString("MechanicalPart"));
  EXPECT_EQ(part.View().data(), again.View().data()) << "one copy for one text";
  EXPECT_NE(part.View().data(),
            ZEQUnicodeString::Interned(ZEQUnicodeString("Fastener")).View().data());
  for (int i = 0; i < 1000; ++i) {
    ZEQUnicodeString copy = part;
    ZEQUnicodeString moved = std::move(copy);
  }
  ZEQUnicodeString changed = part;
  changed.Append(ZEQUnicodeString(" V2"));
  ZEQUnicodeString assigned = part;
  assigned = "Shaft";
  EXPECT_EQ(changed, "MechanicalPart V2");
  EXPECT_EQ(assigned, "Shaft");
  EXPECT_EQ(part, "MechanicalPart");
  EXPECT_EQ(ZEQUnicodeString::Interned(ZEQUnicodeString("MechanicalPart")).View().data(),
            part.View().data());
  EXPECT_TRUE(ZEQUnicodeString::Interned(ZEQUnicodeString()).IsEmpty());
}

// Copies and parts share their units: changing one string must leave every
// string it shares with as it was, and a part outlives the text it came from.
TEST(UnicodeStringTest, SharedUnitsChangeOnlyInTheStringChanged) {
  ZEQUnicodeString text("Pump/Valve");
  ZEQUnicodeString copy = text;
  ZEQUnicodeString part = text.Substring(5, 100); // clipped to the text
  copy.Append(ZEQUnicodeString("!"));
  part += part; // from its own units
  EXPECT_EQ(text, "Pump/Valve");
  EXPECT_EQ(copy, "Pump/Valve!");
  EXPECT_EQ(part, "ValveValve");
  ZEQUnicodeString head = text.Substring(0, 4);
  text = "other";
  head.Append(ZEQUnicodeString("s")); // the only holder of the old units now
  EXPECT_EQ(head, "Pumps");
  EXPECT_EQ(text.Substring(1, 0), "");
  EXPECT_EQ(text.Substring(9, 1), "");
  // Grown piece by piece, a text keeps what each step added.
  ZEQUnicodeString joined;
  for (int i = 0; i < 100; ++i) {
    ZEQUnicodeString before = joined;
    joined.Append(ZEQUnicodeString(i % 2 ? "ab" : "\xE2\x82\xAC"));
    EXPECT_EQ(before.GetLengthInChar(), joined.GetLengthInChar() - (i % 2 ? 2 : 1));
  }
  EXPECT_EQ(joined.Substring(0, 3), "\xE2\x82\xAC"
                                    "ab");
}

// Strings sharing one block compare equal without a look at their units
// only where they start at the same unit: parts of one text at other
// places are compared by what they hold, in either form.
TEST(UnicodeStringTest, PartsOfOneTextCompareByTheirUnits) {
  for (const char* text : {"abab/abcd", "\xE2\x82\xAC"
                                        "b\xE2\x82\xAC"
                                        "b/\xE2\x82\xAC"
                                        "bcd"}) {
    SCOPED_TRACE(text);
    const ZEQUnicodeString whole(text);
    const ZEQUnicodeString copy = whole;
    EXPECT_EQ(ZEQUnicodeString::ShareCount(whole), 2u);
    EXPECT_TRUE(copy == whole);
    EXPECT_TRUE(whole.Substring(0, 2) == whole.Substring(2, 2));  // "ab" and "ab"
    EXPECT_FALSE(whole.Substring(5, 4) == whole.Substring(0, 4)); // "abcd" and "abab"
    EXPECT_FALSE(whole.Substring(1, 2) == copy.Substring(0, 2));  // "ba" and "ab"
    EXPECT_TRUE(whole.Substring(5, 4) == copy.Substring(5, 4));
  }
}

// Texts are held a byte per unit when every unit is below U+0100 and as
// UTF-16 otherwise; a part of a UTF-16 text stays UTF-16 whatever it holds.
// Every operation must answer the same for either form and for operands of
// both, as it does on plain UTF-16.
TEST(UnicodeStringTest, OperationsAnswerAlikeForBothFormsAndMixedOperands) {
  const std::u16string texts[] = {
      u"",
      u"Bolt M8x20",
      u"Fl\u00E4che \u00FF",            // Latin-1 beyond ASCII, up to U+00FF
      u"\u00FF\u0100",                  // the last unit of a byte, then the first beyond
      u"MimeType:application\u2215pdf", // beyond Latin-1
      u"a\U0001F600b",                  // a surrogate pair
      std::u16string(u"N\0L\0", 4),     // NUL units
      u"ete",
      u"Bolt",
      u"\u00FF",
      u"\u0100",
      u"pdf",
  };
  auto fits = [](const std::u16string& units) {
    return std::all_of(units.begin(), units.end(), [](char16_t c) { return c < 0x100; });
  };
  // Each text as made from its units and from UTF-8, and held as UTF-16:
  // a part of a longer UTF-16 text.
  struct Form {
    std::string what;
    std::u16string units;
    ZEQUnicodeString text;
  };
  std::vector<Form> forms;
  for (const std::u16string& units : texts) {
    const std::string utf8 = zeq_utf::EncodeUtf8(units);
    const ZEQUnicodeString made(units);
    const ZEQUnicodeString decoded = ZEQUnicodeString::FromUtf8(utf8.data(), utf8.size());
    const ZEQUnicodeString wide = ZEQUnicodeString(u"\u0100" + units).Substring(1, units.size());
    EXPECT_EQ(made.View().IsLatin1(), fits(units)) << Hex(utf8);
    EXPECT_EQ(decoded.View().IsLatin1(), fits(units)) << Hex(utf8);
    EXPECT_TRUE(units.empty() || !wide.View().IsLatin1()) << Hex(utf8);
    forms.push_back({"made " + Hex(utf8), units, made});
    forms.push_back({"decoded " + Hex(utf8), units, decoded});
    forms.push_back({"UTF-16 part " + Hex(utf8), units, wide});
  }
  for (const Form& a : forms) {
    SCOPED_TRACE(a.what);
    const ZEQUnicodeString& text = a.text;
    const std::string utf8 = zeq_utf::EncodeUtf8(a.units);
    EXPECT_EQ(text.Units(), a.units);
    EXPECT_EQ(text.GetLengthInChar(), static_cast<int>(a.units.size()));
    EXPECT_EQ(text.ConvertToString().Std(), utf8);
    EXPECT_EQ(std::string(text.ConvertToChar(), utf8.size()), utf8);
    EXPECT_EQ(text.ConvertToChar()[utf8.size()], '\0');
    EXPECT_TRUE(zeq_utf::EqualsUtf8(text.View(), utf8.data(), utf8.size()));
    EXPECT_EQ(text.FindPosition("b"), static_cast<int>(a.units.find(u'b')));
    EXPECT_EQ(text.FindPosition("pdf", 1), static_cast<int>(a.units.find(u"pdf", 1)));
    for (std::size_t begin = 0; begin <= a.units.size(); ++begin) {
      const ZEQUnicodeString part = text.Substring(begin, 2);
      EXPECT_EQ(part.Units(), a.units.substr(begin, 2)) << "from " << begin;
      EXPECT_TRUE(part.IsEmpty() || part.View().IsLatin1() == text.View().IsLatin1());
    }
    for (const Form& b : forms) {
      SCOPED_TRACE(b.what);
      EXPECT_EQ(text == b.text, a.units == b.units);
      EXPECT_EQ(text < b.text, a.units < b.units);
      EXPECT_EQ(text.FindPosition(b.text), static_cast<int>(a.units.find(b.units)));
      EXPECT_EQ(text.SearchSubString(b.text, 0, ZEQUnicodeString::SearchBackward),
                static_cast<int>(a.units.rfind(b.units)));
      const std::string other = zeq_utf::EncodeUtf8(b.units);
      EXPECT_EQ(zeq_utf::EqualsUtf8(text.View(), other.data(), other.size()), a.units == b.units);
      if (b.units.find(u'\0') == std::u16string::npos) {
        EXPECT_EQ(text == other.c_str(), a.units == b.units);
      }
      const ZEQUnicodeString sum = text + b.text;
      EXPECT_EQ(sum.Units(), a.units + b.units);
      EXPECT_EQ((text + other.c_str()).Units(), a.units + b.units.substr(0, b.units.find(u'\0')));
      ZEQUnicodeString grown = text;
      grown.Append(b.text).Append(b.text);
      EXPECT_EQ(grown.Units(), a.units + b.units + b.units);
      // What two texts that fit a byte per unit make is held so.
      if (fits(a.units) && fits(b.units) && !a.units.empty() && !b.units.empty()) {
        EXPECT_TRUE(sum.View().IsLatin1());
      }
    }
  }
  // A text held a byte per unit, grown in place, and then by a unit beyond.
  ZEQUnicodeString grown("Fl\xC3\xA4");
  grown.Append(ZEQUnicodeString("che"));
  ZEQUnicodeString shared = grown;
  grown.Append(ZEQUnicodeString(u"\u2215pdf"));
  EXPECT_FALSE(grown.View().IsLatin1());
  EXPECT_EQ(grown.Units(), u"Fl\u00E4che\u2215pdf");
  EXPECT_EQ(shared.Units(), u"Fl\u00E4che");
  EXPECT_STREQ(shared.ConvertToChar(), "Fl\xC3\xA4"
                                       "che");
  // Interned texts are one whichever form they are given in.
  const std::u16string fastener = u"Fastener \u00E9";
  EXPECT_EQ(ZEQUnicodeString::Interned(ZEQUnicodeString(fastener)).View().data(),
            ZEQUnicodeString::Interned(ZEQUnicodeString(u"\u0100" + fastener).Substring(1, 100))
                .View()
                .data());
}

// The tokenizer splits either form alike, at a separator of a byte or
// beyond, into pieces of the text's own form.
TEST(UnicodeStringTest, TokensOfBothFormsAreThePiecesOfTheUnits) {
  const std::u16string texts[] = {u"Pump//V\u00E4lve/", u"Pump/\u2215/V\u00E4lve\u2215",
                                  u"/\u00FF/\u0100/"};
  // U+012F is a slash (U+002F) in its low byte.
  const std::u16string separators[] = {u"/", u"\u2215", u"/\u2215", u"\u00FF", u"\u012F"};
  for (const std::u16string& units : texts) {
    for (const std::u16string& separator : separators) {
      std::vector<std::u16string> expected;
      for (std::size_t at = 0; at < units.size();) {
        std::size_t end = units.find_first_of(separator, at);
        if (end == std::u16string::npos)
          end = units.size();
        if (end > at)
          expected.push_back(units.substr(at, end - at));
        at = end + 1;
      }
      const ZEQUnicodeString forms[] = {
          ZEQUnicodeString(units), ZEQUnicodeString(u"\u0100" + units).Substring(1, units.size())};
      for (const ZEQUnicodeString& text : forms) {
        SCOPED_TRACE(zeq_utf::EncodeUtf8(units) + " at " + zeq_utf::EncodeUtf8(separator) +
                     (text.View().IsLatin1() ? ", a byte per unit" : ", UTF-16"));
        ZEQToken token(text);
        std::vector<std::u16string> pieces;
        for (ZEQUnicodeString piece;
             !(piece = token.GetNextToken(ZEQUnicodeString(separator))).IsEmpty();)
          pieces.push_back(piece.Units());
        EXPECT_EQ(pieces, expected);
      }
    }
  }
}

// Comparing UTF-8 with a text decodes it in pieces: the answer must be the
// one a whole decoding gives, with sequences, valid or not, at every
// position around a piece's end.
TEST(UnicodeStringTest, Utf8EqualsTheTextItDecodesTo) {
  const std::string tails[] = {
      "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80\x80\x80\x80\x80", "\xE2\x82",
      "\xF0\x9F",     "\xC3\xA9",         "\xED\xA0\x80",         "\xF0\x9F\x98\x80\x80"};
  for (const std::string& tail : tails) {
    for (std::size_t lead = 250; lead < 260; ++lead) {
      const std::string bytes = std::string(lead, 'a') + tail + "z" + tail;
      const std::u16string units = Decode(bytes);
      EXPECT_TRUE(zeq_utf::EqualsUtf8(units, bytes.data(), bytes.size())) << Hex(tail) << lead;
      std::u16string other = units;
      other.back() = u'?';
      EXPECT_FALSE(zeq_utf::EqualsUtf8(other, bytes.data(), bytes.size())) << Hex(tail) << lead;
      EXPECT_FALSE(zeq_utf::EqualsUtf8(units.substr(1), bytes.data(), bytes.size()));
      EXPECT_FALSE(zeq_utf::EqualsUtf8(units + u'a', bytes.data(), bytes.size()));
    }
  }
  EXPECT_TRUE(zeq_utf::EqualsUtf8(u"", "", 0));
}

// The decoder stress file, shifted so that each of its bytes in turn falls
// at a piece's end, compares equal to its whole decoding and to nothing else.
TEST_F(Utf8StressFileTest, Utf8EqualsTheStressFileAtEveryPieceBoundary) {
  for (std::size_t shift = 0; shift < 256; ++shift) {
    const std::string bytes = std::string(shift, 'a') + file;
    std::u16string units = Decode(bytes);
    ASSERT_TRUE(zeq_utf::EqualsUtf8(units, bytes.data(), bytes.size())) << "shift " << shift;
    units[units.size() / 2] ^= 1;
    ASSERT_FALSE(zeq_utf::EqualsUtf8(units, bytes.data(), bytes.size())) << "shift " << shift;
  }
}

TEST(UnicodeStringTest, SearchSubStringBackwardAndUnknownModes) {
  const ZEQUnicodeString text("Pump/Valve/Pump");
  EXPECT_EQ(text.SearchSubString(ZEQUnicodeString("Pump"), 0, 2), 11);
  EXPECT_EQ(text.SearchSubString(ZEQUnicodeString("Valve"), 0, 2), 5);
  EXPECT_EQ(text.SearchSubString(ZEQUnicodeString("Gear"), 0, 2), -1);
  for (int mode : {0, 3, -1, 64})
    EXPECT_EQ(text.SearchSubString(ZEQUnicodeString("Pump"), 0, mode), -1) << "mode " << mode;
}

TEST(UnicodeStringTest, BuildFromNumTakesOneIntegerConversionOnly) {
  struct Accepted {
    const char* format;
    int number;
    const char* text;
  } accepted[] = {
      {"%d", 42, "42"},
      {"%d", 0, "0"},
      {"%d", -7, "-7"},
      {"%d", INT_MIN, "-2147483648"},
      {"%d", INT_MAX, "2147483647"},
      {"%i", 5, "5"},
      {"No. %d", 3, "No. 3"},
      {"%d%%", 50, "50%"},
  };
  for (const Accepted& c : accepted) {
    ZEQUnicodeString text("before");
    EXPECT_EQ(text.BuildFromNum(c.number, c.format), 1) << c.format;
    EXPECT_EQ(text, c.text) << c.format;
  }

  // Anything printf would read more arguments for, write through, or
  // misread is refused, and the text stays as it was.
  const char* refused[] = {"%s",  "%n", "%d%d", "%x",  "%5d",  "%ld", "%p", "%",
                           "%d%", "",   "abc",  "%%d", "%d%s", "%*d", "%-d"};
  for (const char* format : refused) {
    ZEQUnicodeString text("before");
    EXPECT_EQ(text.BuildFromNum(12, format), 0) << format;
    EXPECT_EQ(text, "before") << format;
  }
  ZEQUnicodeString text("before");
  EXPECT_EQ(text.BuildFromNum(12, nullptr), 0);
  EXPECT_EQ(text, "before");
}

TEST(StringTest, NarrowStringBasics) {
  const char* none = nullptr;
  ZEQString empty(none);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_STREQ(empty, "");

  ZEQString name("PLMToolbar");
  name.Append(none);
  EXPECT_EQ(name, "PLMToolbar");
  name.Append("Impact").Append(ZEQString("Hdr"));
  EXPECT_EQ(name, "PLMToolbarImpactHdr");
  EXPECT_EQ(name.GetLengthInByte(), 19);
  EXPECT_EQ(ZEQString("a") + ZEQString("b"), ZEQString("ab"));
  EXPECT_NE(ZEQString("Hdr"), ZEQString("hdr"));
  EXPECT_TRUE(ZEQString("") == none) << "a null text compares as empty";
  EXPECT_STREQ(ZEQString("\xC3\xA9").CastToCharPtr(), "\xC3\xA9");
  // Made in place up to the room kept inline, beyond it on the heap.
  for (std::size_t length :
       {std::size_t(1), ZEQString::InlineRoom, ZEQString::InlineRoom + 1, std::size_t(200)}) {
    const std::string text(length, 'n');
    EXPECT_EQ(ZEQString(text.c_str()).View(), text) << length;
  }
}

TEST(StringTest, NarrowStringKeepsItsTextAcrossGrowthCopiesAndMoves) {
  // Grows one byte past the room kept inline, then far past it, by appending
  // itself: the appended bytes are read before any old room is let go.
  const std::string inlineFull(ZEQString::InlineRoom, 'k');
  ZEQString text(inlineFull.c_str());
  text.Append("+");
  EXPECT_EQ(text.View(), inlineFull + "+");
  std::string expected = inlineFull + "+";
  for (int i = 0; i < 4; ++i) {
    text.Append(text);
    expected += expected;
    ASSERT_EQ(text.View(), expected);
  }
  ZEQString small("short");
  small.Append(small);
  EXPECT_EQ(small, "shortshort");

  for (const ZEQString& original : {ZEQString("inline"), text}) {
    ZEQString copy(original);
    ZEQString moved(std::move(copy));
    EXPECT_EQ(moved, original);
    EXPECT_TRUE(copy.IsEmpty()) << "a moved-from string is left empty";
    copy = moved; // reusable after the move
    EXPECT_EQ(copy, original);
    ZEQString assigned("x");
    assigned = std::move(moved);
    EXPECT_EQ(assigned, original);
    EXPECT_STREQ(assigned.CastToCharPtr(), original.Std().c_str());
  }
  EXPECT_EQ(ZEQUnicodeString("Pump \xC3\xA9").ConvertToString(), "Pump \xC3\xA9");
  EXPECT_EQ(ZEQUnicodeString(expected.c_str()).ConvertToString().View(), expected);
}
