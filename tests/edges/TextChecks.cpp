// SPDX-License-Identifier: Apache-2.0
#include "TextChecks.h"

#include <cstdio>
#include <random>

namespace zeq_edges {

// String helpers for tests: splitting, prefix and suffix tests, repeatable random bytes and a scan
// for bytes that could disturb a terminal. SplitLines builds on Split and drops one empty last
// piece, so "a\n" gives one line and "" gives none, while Split returns at least one piece for the
// same input. The functions share no state and can be called in any order.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines = Split(text, '\n');
  if (!lines.empty() && lines.back().empty())
    lines.pop_back();
  return lines;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    // For the last piece `end` is npos, so the count runs past the text and substr cuts it to what
    // is left. After a trailing separator `start` equals the size, which substr accepts and
    // answers with "".
    pieces.push_back(text.substr(start, end - start));
    if (end == std::string::npos)
      return pieces;
    start = end + 1;
  }
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test must come first: without it the subtraction would wrap around for a short text
  // and compare would throw std::out_of_range.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes)
    byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string RawControl(const std::string& text, const std::string& allowed) {
  auto describe = [&](std::size_t at, const char* what) {
    char line[96];
    std::snprintf(line, sizeof line, "%s 0x%02X at byte %zu", what,
                  static_cast<unsigned char>(text[at]), at);
    return std::string(line);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || allowed.find(static_cast<char>(c)) != std::string::npos)
      continue;
    if (c < 0x20 || c == 0x7F)
      return describe(i, "the control character");
    if (c < 0x80)
      continue;
    // A well-formed sequence is skipped whole; only its first byte can
    // make it a C1 control.
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (length == 0 || c > 0xF4 || i + length > text.size())
      return describe(i, "the byte");
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
        return describe(i, "the byte");
    // U+0080 to U+009F are encoded as 0xC2 followed by 0x80 to 0x9F, so 0xC2 0x85 is reported
    // here, with the offset of the 0x85.
    if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)
      return describe(i + 1, "the C1 control");
    i += length - 1;
  }
  return std::string();
}

} // namespace zeq_edges
