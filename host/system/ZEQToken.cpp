// SPDX-License-Identifier: Apache-2.0
#include "ZEQToken.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

ZEQToken::ZEQToken(const ZEQUnicodeString& text, int) : text_(text) {}

namespace {
/// Where the piece that begins at or after `position` starts and ends.
template <class IsSeparator>
void Delimit(ZEQUnicodeView s, std::size_t& position, std::size_t& begin, IsSeparator isSeparator) {
  const std::size_t size = s.size();
  while (position < size && isSeparator(s[position]))
    ++position;
  begin = position;
  while (position < size && !isSeparator(s[position]))
    ++position;
}

/// The first position at or after `at` that holds `separator`, or `size`.
/// Four units are tested at a time: a word without the separator in any of
/// its lanes is passed whole.
std::size_t EndOfPiece(const char16_t* units, std::size_t at, std::size_t size,
                       char16_t separator) {
  constexpr std::uint64_t Ones = 0x0001000100010001ull;
  constexpr std::uint64_t Highs = 0x8000800080008000ull;
  const std::uint64_t spread = separator * Ones;
  for (; at + 4 <= size; at += 4) {
    std::uint64_t word;
    std::memcpy(&word, units + at, 8);
    const std::uint64_t x = word ^ spread;
    if ((x - Ones) & ~x & Highs)
      break;
  }
  while (at < size && units[at] != separator)
    ++at;
  return at;
}

/// The same in units of a byte each.
std::size_t EndOfPiece(const unsigned char* units, std::size_t at, std::size_t size,
                       char16_t separator) {
  if (separator > 0xFF)
    return size;
  const void* found = std::memchr(units + at, separator, size - at);
  return found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - units) : size;
}
} // namespace

ZEQUnicodeString ZEQToken::GetNextToken(const ZEQUnicodeString& separators,
                                        ZEQUnicodeChar* endedBy) {
  const ZEQUnicodeView s = text_.View();
  const ZEQUnicodeView seps = separators.View();
  std::size_t begin = 0;
  if (seps.size() == 1) { // the usual case: one separator character
    const char16_t separator = seps[0];
    s.Visit([&](const auto* units, std::size_t size) {
      while (position_ < size && units[position_] == separator)
        ++position_;
      begin = position_;
      position_ = EndOfPiece(units, position_, size, separator);
    });
  } else {
    Delimit(s, position_, begin,
            [&seps](char16_t c) { return seps.find(c) != ZEQUnicodeView::npos; });
  }
  if (endedBy)
    *endedBy = position_ < s.size() ? s[position_] : 0;
  return text_.Substring(begin, position_ - begin); // shares the text's units
}
