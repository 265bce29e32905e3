// SPDX-License-Identifier: Apache-2.0
#include "TextEscaper.h"

#include "Utf8Validator.h"

#include <cstdio>

namespace {
std::string Hex(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}
} // namespace

namespace {
// Characters that show nothing yet change what a terminal shows around them:
// zero widths, marks and overrides of direction, the byte-order mark.
bool Invisible(unsigned point) {
  return point == 0xAD || (point >= 0x200B && point <= 0x200F) ||
         (point >= 0x2028 && point <= 0x202E) || (point >= 0x2060 && point <= 0x206F) ||
         point == 0xFEFF || (point >= 0xFFF9 && point <= 0xFFFB);
}

// Expects a sequence already found valid, as the lead and continuation bits are masked off
// unchecked. E2 80 8B gives 2 << 12 | 0 << 6 | 0x0B, which is 0x200B.
unsigned CodePoint(const unsigned char* data, std::size_t length) {
  if (length == 2)
    return (data[0] & 0x1Fu) << 6 | (data[1] & 0x3Fu);
  if (length == 3)
    return (data[0] & 0x0Fu) << 12 | (data[1] & 0x3Fu) << 6 | (data[2] & 0x3Fu);
  return 0; // none of four bytes is told apart
}

std::string Render(const std::string& text, bool quotes) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = data[i];
    std::size_t length = Utf8Validator::SequenceLength(data + i, text.size() - i);
    // A byte that starts no valid sequence is shown alone and only it is skipped, so reading
    // resumes at the very next byte.
    if (length == 0) {
      out += Hex("\\x%02X", c);
      ++i;
      continue;
    }
    if (length == 1) {
      // Doubling the backslash keeps a literal backslash and n apart from an escaped line end.
      if (quotes && (c == '"' || c == '\\')) {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c < 0x20 || c == 0x7F) {
        out += Hex("\\x%02X", c);
      } else {
        out += static_cast<char>(c);
      }
    } else if (length == 2 && c == 0xC2 && data[i + 1] < 0xA0) {
      // After C2 the second byte equals the code point: C2 85 is 2 << 6 | 5, or 0x85.
      out += Hex("\\u%04X", data[i + 1]); // C1 control: U+0080 to U+009F
    } else if (Invisible(CodePoint(data + i, length))) {
      out += Hex("\\u%04X", CodePoint(data + i, length));
    } else {
      out.append(text, i, length);
    }
    i += length;
  }
  return out;
}

} // namespace

std::string TextEscaper::Escape(const std::string& text) {
  return Render(text, true);
}

std::string TextEscaper::EscapeControls(const std::string& text) {
  return Render(text, false);
}

std::string TextEscaper::Quote(const std::string& text) {
  return '"' + Escape(text) + '"';
}

// The limit counts bytes before escaping, so the quoted part may come out longer than 80
// characters.
std::string TextEscaper::QuoteShortened(const std::string& text) {
  const std::size_t shown = 80;
  if (text.size() <= shown)
    return Quote(text);
  std::size_t cut = shown;
  // Backs up to the start of the character the cut would split: one in bytes 79 to 81 moves the
  // cut from 80 to 79.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return Quote(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}
