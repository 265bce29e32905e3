// SPDX-License-Identifier: Apache-2.0
#include "ZEQUnicodeView.h"

#include <algorithm>
#include <cstdint>

namespace {
/// The first `pattern` at or after `from` in `text`, units of either form;
/// the first unit is sought, then the rest compared.
template <class T, class P>
std::size_t FindUnits(const T* text, std::size_t size, const P* pattern, std::size_t length,
                      std::size_t from) {
  // `from > size` is tested first because `size - from` would wrap otherwise; subtracting also
  // avoids the overflow that `from + length` could have with a huge `length`.
  if (from > size || length > size - from)
    return ZEQUnicodeView::npos;
  // Must come before pattern[0] is read, which an empty pattern does not have. `from` may equal
  // `size` here, so an empty pattern is found at 3 in a text of three units.
  if (length == 0)
    return from;
  const char16_t first = pattern[0];
  for (std::size_t at = from; at + length <= size; ++at) {
    if (text[at] != first)
      continue;
    std::size_t i = 1;
    while (i < length && text[at + i] == pattern[i])
      ++i;
    if (i == length)
      return at;
  }
  return ZEQUnicodeView::npos;
}

/// The last `pattern` that starts at or before `from` in `text`.
template <class T, class P>
std::size_t FindLastUnits(const T* text, std::size_t size, const P* pattern, std::size_t length,
                          std::size_t from) {
  if (length > size)
    return ZEQUnicodeView::npos;
  // `at` starts one past the last possible start and drops in the test, so position 0 is tried and
  // the unsigned counter ends the loop without being used after it wraps. With size 5, length 2
  // and `from` npos, the body sees 3, 2, 1, 0.
  for (std::size_t at = std::min(from, size - length) + 1; at-- > 0;) {
    std::size_t i = 0;
    while (i < length && text[at + i] == pattern[i])
      ++i;
    if (i == length)
      return at;
  }
  return ZEQUnicodeView::npos;
}

// The first unit that differs decides, by its value; when one text begins the other, the shorter
// orders first.
template <class A, class B> int CompareUnits(const A* a, std::size_t n, const B* b, std::size_t m) {
  const std::size_t common = std::min(n, m);
  for (std::size_t i = 0; i < common; ++i)
    if (a[i] != b[i])
      return a[i] < b[i] ? -1 : 1;
  return n < m ? -1 : (n > m ? 1 : 0);
}
} // namespace

bool ZEQUnicodeView::Utf16FitsLatin1() const {
  const auto* units = static_cast<const char16_t*>(data_);
  // Eight bytes at a time: a word with any high byte set does not fit.
  std::size_t i = 0;
  for (; i + 4 <= size(); i += 4) {
    std::uint64_t word;
    // Copied rather than read through a 64-bit pointer, since the units are only sure to be
    // aligned for char16_t.
    std::memcpy(&word, units + i, 8);
    // The mask keeps the upper half of each of the four units: 0x0141 leaves 0x0100 and fails,
    // while 0x00E9 leaves nothing.
    if (word & 0xFF00FF00FF00FF00ull)
      return false;
  }
  // The up to three units that fill no whole word: with 7 units, those at 4, 5 and 6.
  for (; i < size(); ++i)
    if (units[i] > 0xFF)
      return false;
  return true;
}

// Reads the bytes as unsigned, so 0xE9 becomes U+00E9 and is not sign-extended.
void ZEQUnicodeView::Widen(char16_t* out) const {
  const auto* units = static_cast<const unsigned char*>(data_);
  for (std::size_t i = 0; i < size(); ++i)
    out[i] = units[i];
}

// Keeps only the low byte, so U+0141 would turn into 0x41; hence the caller's duty to have checked
// FitsLatin1.
void ZEQUnicodeView::Narrow(unsigned char* out) const {
  const auto* units = static_cast<const char16_t*>(data_);
  for (std::size_t i = 0; i < size(); ++i)
    out[i] = static_cast<unsigned char>(units[i]);
}

std::u16string ZEQUnicodeView::ToUtf16() const {
  std::u16string out(size(), u'\0');
  CopyTo(out.data());
  return out;
}

ZEQUnicodeView ZEQUnicodeView::substr(std::size_t begin, std::size_t count) const {
  ZEQUnicodeView part = *this;
  // Clipped before `size() - begin` is taken, which could wrap otherwise. A `begin` of 9 in a view
  // of 5 gives an empty view at its end.
  begin = std::min(begin, size());
  // The form bit must be carried over with the new size, or the part's bytes would be read as
  // UTF-16.
  part.bits_ = std::min(count, size() - begin) | (bits_ & Latin1Bit);
  part.data_ = static_cast<const char*>(data_) + begin * (IsLatin1() ? 1 : 2);
  return part;
}

std::size_t ZEQUnicodeView::find(ZEQUnicodeView pattern, std::size_t from) const {
  if (IsLatin1() && pattern.IsLatin1()) {
    // Bytes: the library's search, which looks for the first byte with memchr.
    const std::string_view text(static_cast<const char*>(data_), size());
    return text.find(std::string_view(static_cast<const char*>(pattern.data_), pattern.size()),
                     from);
  }
  if (!IsLatin1() && !pattern.IsLatin1()) {
    const std::u16string_view text(static_cast<const char16_t*>(data_), size());
    return text.find(
        std::u16string_view(static_cast<const char16_t*>(pattern.data_), pattern.size()), from);
  }
  // The forms differ here. The nested Visit settles both pointer types once, so FindUnits compares
  // units without asking for their form.
  return Visit([&](const auto* text, std::size_t size) {
    return pattern.Visit([&](const auto* units, std::size_t length) {
      return FindUnits(text, size, units, length, from);
    });
  });
}

std::size_t ZEQUnicodeView::find(char16_t unit, std::size_t from) const {
  // Also keeps an empty view away from memchr, and `size() - from` from wrapping.
  if (from >= size())
    return npos;
  if (IsLatin1()) {
    // memchr looks only at the low byte of its argument, so without this test U+0141 would be
    // found at an 'A' (0x41).
    if (unit > 0xFF)
      return npos;
    const auto* units = static_cast<const unsigned char*>(data_);
    const void* found = std::memchr(units + from, unit, size() - from);
    return found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - units)
                 : npos;
  }
  return std::u16string_view(static_cast<const char16_t*>(data_), size()).find(unit, from);
}

std::size_t ZEQUnicodeView::rfind(ZEQUnicodeView pattern, std::size_t from) const {
  return Visit([&](const auto* text, std::size_t size) {
    return pattern.Visit([&](const auto* units, std::size_t length) {
      return FindLastUnits(text, size, units, length, from);
    });
  });
}

int ZEQUnicodeView::compare(ZEQUnicodeView other) const {
  if (IsLatin1() && other.IsLatin1()) {
    // memcmp compares unsigned bytes, which is unit order for this form alone. In little-endian
    // UTF-16 it would put U+0100 (00 01) before U+0001 (01 00), so such views go to CompareUnits.
    const int order = std::memcmp(data_, other.data_, std::min(size(), other.size()));
    if (order != 0)
      return order < 0 ? -1 : 1;
    return size() < other.size() ? -1 : (size() > other.size() ? 1 : 0);
  }
  return Visit([&](const auto* a, std::size_t n) {
    return other.Visit([&](const auto* b, std::size_t m) { return CompareUnits(a, n, b, m); });
  });
}

bool ZEQUnicodeView::EqualsMixed(ZEQUnicodeView a, ZEQUnicodeView b) {
  // After the swap `a` is the byte view and `b` the UTF-16 one; both are copies, so the caller's
  // views stay as they were.
  if (!a.IsLatin1())
    std::swap(a, b);
  const auto* bytes = static_cast<const unsigned char*>(a.data_);
  const auto* units = static_cast<const char16_t*>(b.data_);
  for (std::size_t i = 0; i < a.size(); ++i)
    if (bytes[i] != units[i])
      return false;
  return true;
}
