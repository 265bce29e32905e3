// SPDX-License-Identifier: Apache-2.0
// The checks every reader of outside text relies on: where UTF-8 goes wrong,
// and how data is escaped for the transcript and the terminal.
#include "ComboPrinter.h"
#include "ComboView.h"
#include "TextEscaper.h"
#include "Utf8Validator.h"
#include "ZEQUnicodeString.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// One row pairs a byte string with the result expected from FirstInvalid; `what` is printed only
// on a mismatch, to tell which row failed.
struct Utf8Case {
  const char* what;
  std::string text;
  // Zero-based offset where the bad sequence starts, not where decoding gives up: for "a\xE2\x88"
  // it is 1, the lead byte, although the input runs out at 3.
  std::size_t firstInvalid; // npos: well-formed
};

// The boundary rows come in pairs: F4 8F BF BF is U+10FFFF and passes, while F4 90 80 80 is one
// code point higher and fails. The texts are built from plain literals, so a row cannot hold a
// NUL.
const Utf8Case Utf8Cases[] = {
    {"ascii", "Engine block", std::string::npos},
    {"two, three and four bytes", "\xC3\xA9\xE2\x88\x95\xF0\x9F\x94\xA9", std::string::npos},
    {"highest code point", "\xF4\x8F\xBF\xBF", std::string::npos},
    {"stray continuation byte", "ab\x80", 2},
    {"truncated three-byte form", "a\xE2\x88", 1},
    {"overlong slash", "\xC0\xAF", 0},
    {"overlong three-byte form", "x\xE0\x80\xAF", 1},
    {"encoded surrogate", "\xED\xA0\x80", 0},
    {"above U+10FFFF", "ok\xF4\x90\x80\x80", 2},
    {"byte FE", "\xFE", 0},
    {"lead byte then ascii", "\xC3(", 0},
};

TEST(Utf8ValidatorTest, FindsTheFirstIllFormedByte) {
  for (const Utf8Case& c : Utf8Cases)
    EXPECT_EQ(Utf8Validator::FirstInvalid(c.text), c.firstInvalid) << c.what;
}

TEST(Utf8ValidatorTest, DescribesNulBeforeALaterBadByte) {
  // The explicit length 5 keeps the NUL and what follows it; a bare literal would end at "ab".
  // Describe counts from one, so the NUL at offset 2 is reported as byte 3.
  EXPECT_EQ(Utf8Validator::Describe(std::string("ab\0c\xFF", 5)), "a NUL byte at byte 3");
  EXPECT_EQ(Utf8Validator::Describe("a\xC0\xAF"), "invalid UTF-8 (byte 0xC0) at byte 2");
  EXPECT_EQ(Utf8Validator::Describe("fine"), "");
}

// Two decoders written apart must agree on every line of the stress file.
TEST(Utf8ValidatorTest, AgreesWithTheHostDecoderOnTheStressFile) {
  // Binary mode keeps the bytes untranslated, so both decoders judge what is really in the file.
  std::ifstream file(ZEQ_UTF8_STRESS_FILE, std::ios::binary);
  if (!file)
    GTEST_SKIP() << "the UTF-8 stress file is not available";
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    bool valid = Utf8Validator::FirstInvalid(line) == std::string::npos;
    EXPECT_EQ(valid, zeq_utf::IsValidUtf8(line.data(), line.size())) << "line " << number;
  }
  // Keeps an empty or cut-off file from passing with hardly a line compared.
  EXPECT_GT(number, 100);
}

// These rows also feed the combo test below, so a new one adds a line to the combo expected there.
struct EscapeCase {
  const char* what;
  std::string text;
  std::string escaped;
};

const EscapeCase EscapeCases[] = {
    {"plain text stays", "Engine(Bolt)", "Engine(Bolt)"},
    {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
    {"line feed and tab", "a\nb\tc", "a\\nb\\tc"},
    {"escape and carriage return", "\x1B[31m\r", "\\x1B[31m\\x0D"},
    {"delete", "\x7F", "\\x7F"},
    {"C1 control sequence introducer", "\xC2\x9B", "\\u009B"},
    {"no-break space is text", "\xC2\xA0", "\xC2\xA0"},
    {"ill-formed bytes", "a\xFF\xC0", "a\\xFF\\xC0"},
    {"a byte-order mark inside",
     "lo\xEF\xBB\xBF"
     "ad",
     "lo\\uFEFF"
     "ad"},
    {"zero width and a direction override",
     "a\xE2\x80\x8B"
     "b\xE2\x80\xAE",
     "a\\u200Bb\\u202E"},
    {"a soft hyphen",
     "a\xC2\xAD"
     "b",
     "a\\u00ADb"},
    {"division slash stays",
     "A\xE2\x88\x95"
     "B",
     "A\xE2\x88\x95"
     "B"},
};

TEST(TextEscaperTest, EscapesWhatCouldBreakALineOrDriveATerminal) {
  for (const EscapeCase& c : EscapeCases)
    EXPECT_EQ(TextEscaper::Escape(c.text), c.escaped) << c.what;
  EXPECT_EQ(TextEscaper::Quote("say \"hi\""), "\"say \\\"hi\\\"\"");
  // EscapeControls leaves quotes alone, unlike Escape, but still escapes the ESC byte.
  EXPECT_EQ(TextEscaper::EscapeControls("\"q\"\x1B"), "\"q\"\\x1B");
}

// Each row's text is escaped exactly as the escaper quotes its UTF-8 form,
// plain texts and those that need escaping alike, in one combo.
TEST(ComboPrinterTest, RowsQuoteEachTextAsTheEscaperDoes) {
  ComboView combo;
  std::vector<std::string> texts;
  for (const EscapeCase& c : EscapeCases)
    texts.push_back(c.text);
  texts.push_back("");
  // A high surrogate without its partner has no well-formed UTF-8 form, so this row is built from
  // UTF-16 units rather than through FromUtf8.
  const char16_t lone[] = {u'a', 0xD800, u'b'};
  const ZEQUnicodeString surrogate(lone, 3);
  // The extra one is the surrogate row, appended after the loop.
  std::string expected = "combo: " + std::to_string(texts.size() + 1) + " lines\n";
  for (const std::string& text : texts) {
    ComboView::Line line;
    line.text = ZEQUnicodeString::FromUtf8(text.data(), text.size());
    line.icon = combo.lines.size() % 2 ? ComboView::IconNamed("Part \"A\"") : nullptr;
    // lines.size() is still this row's index, as the push comes last. Row 1 gets the "* " mark and
    // must match `selected` below; odd rows carry the icon.
    expected += std::string(combo.lines.size() == 1 ? "* " : "  ") +
                std::to_string(combo.lines.size()) + " " +
                TextEscaper::Quote(ComboView::Utf8(line.text)) +
                (line.icon ? " icon=\"Part \\\"A\\\"\"" : "") + "\n";
    combo.lines.push_back(line);
  }
  ComboView::Line last;
  last.text = surrogate;
  expected += "  " + std::to_string(combo.lines.size()) + " " +
              TextEscaper::Quote(ComboView::Utf8(surrogate)) + "\n";
  combo.lines.push_back(last);
  combo.selected = 1;
  std::ostringstream printed;
  ComboPrinter::Print(combo, printed);
  EXPECT_EQ(printed.str(), expected);
  // In pieces of whole lines, however small the pieces asked for.
  for (const std::size_t pieceBytes : {std::size_t(1), std::size_t(40)}) {
    std::vector<std::string> pieces;
    ComboPrinter::Write(
        combo, [&pieces](const std::string& rows) { pieces.push_back(rows); }, pieceBytes);
    std::string joined;
    for (const std::string& piece : pieces) {
      EXPECT_EQ(piece.back(), '\n') << pieceBytes;
      // A piece is handed on with the row that brings it to its size; the
      // first carries the count before its rows.
      const std::size_t from = &piece == &pieces.front() ? piece.find('\n') + 1 : 0;
      // Starting at size() - 2 steps over the closing newline and finds the one before the last
      // row.
      const std::size_t lastRow = piece.rfind('\n', piece.size() - 2);
      // The rows before the last must total less than pieceBytes, or the piece was due earlier.
      // With pieceBytes 1 that total must be 0, so each piece holds at most one row.
      EXPECT_LT(lastRow == std::string::npos || lastRow < from ? 0 : lastRow + 1 - from, pieceBytes)
          << piece;
      // The final piece is whatever remains and may fall short.
      if (&piece != &pieces.back()) {
        EXPECT_GE(piece.size(), pieceBytes) << piece;
      }
      joined += piece;
    }
    EXPECT_EQ(joined, expected) << pieceBytes;
    // Without this, a single piece holding everything could pass the joined comparison.
    EXPECT_GT(pieces.size(), 2u) << pieceBytes;
  }
}

} // namespace
