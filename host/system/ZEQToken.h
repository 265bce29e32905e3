// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TOKEN_H
#define ZEQ_TOKEN_H

#include "ZEQUnicodeString.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// Splits a text into pieces at separator characters.
///
/// Runs of separators count as one: empty pieces (between adjacent
/// separators, before the first or after the last) are skipped, so
/// "Pump//Valve/" yields "Pump", "Valve". Once the text is used up every call
/// gives the empty text.
///
/// The tokenizer holds the text as it was when given: a copy that shares its
/// units, which are copied only if the caller changes the text meanwhile. So
/// the text may change or go, and a temporary may be split; the pieces share
/// the units too (see ZEQUnicodeString::Substring).
///
/// A stored text is often split into hundreds of pieces, so the tokenizer
/// takes the pieces' references on the units in batches and gives back the
/// ones left over when it goes: a piece costs no locked operation, and once
/// the tokenizer is gone each piece holds exactly one reference.
class ZEQToken {
public:
  /// `flags` is reserved and must be 0.
  ZEQToken(const ZEQUnicodeString& text, int flags = 0);
  /// A copy goes on where `other` stands, with no references of its own yet.
  ZEQToken(const ZEQToken& other)
      : text_(other.text_), position_(other.position_), window_(other.window_),
        windowBits_(other.windowBits_), windowSeparator_(other.windowSeparator_) {}
  ZEQToken& operator=(const ZEQToken& other);
  ~ZEQToken() { GiveBack(); }

  /// The next piece, ended by any character of `separators`. When
  /// `endedBy` is not null it receives the separator that ended the piece,
  /// or 0 at the end of the text. Inlined where it is called, so that the
  /// piece is built in registers and stored once, where the caller keeps it.
  [[gnu::always_inline]] ZEQUnicodeString GetNextToken(const ZEQUnicodeString& separators,
                                                       ZEQUnicodeChar* endedBy = nullptr) {
    const std::u16string_view s = text_.View();
    const std::u16string_view seps = separators.View();
    std::size_t begin = 0;
    if (seps.size() == 1) { // the usual case: one separator character, inline
      const char16_t separator = seps[0];
      while (position_ < s.size() && s[position_] == separator)
        ++position_;
      begin = position_;
      position_ = NextSeparator(s, position_, separator);
    } else {
      begin = DelimitAny(s, seps);
    }
    if (endedBy)
      *endedBy = position_ < s.size() ? s[position_] : 0;
    if (position_ == begin)
      return ZEQUnicodeString();
    if (held_ == 0)
      TakeBatch();
    --held_;
    return text_.SubstringHeld(begin, position_ - begin);
  }

private:
  static constexpr std::size_t Window = 64;

  /// The first position at or after `at` that holds `separator`, or the
  /// text's size. The separators of the next Window units are found at once
  /// and kept as bits, so that a piece costs a bit scan and no loop whose end
  /// depends on its length.
  std::size_t NextSeparator(std::u16string_view s, std::size_t at, char16_t separator) {
    for (;;) {
      if (at - window_ < Window && separator == windowSeparator_) {
        if (const std::uint64_t ahead = windowBits_ >> (at - window_))
          return at + static_cast<std::size_t>(__builtin_ctzll(ahead));
        at = window_ + Window;
      }
      if (at >= s.size())
        return s.size();
      FillWindow(s, at, separator);
    }
  }
  /// Notes where `separator` lies among the Window units from `at`.
  void FillWindow(std::u16string_view s, std::size_t at, char16_t separator);
  /// Moves past the next piece ended by any of `separators`; where it begins.
  std::size_t DelimitAny(std::u16string_view s, std::u16string_view separators);
  void TakeBatch();
  void GiveBack() noexcept {
    if (held_)
      ZEQUnicodeString::DropShared(text_, held_);
    held_ = 0;
  }

  ZEQUnicodeString text_;
  std::size_t position_ = 0;
  std::size_t window_ = static_cast<std::size_t>(-1) - Window; // none yet
  std::uint64_t windowBits_ = 0; // bit i: unit window_ + i is windowSeparator_
  char16_t windowSeparator_ = 0;
  std::uint32_t held_ = 0;      // references on text_'s units no piece has yet
  std::uint32_t nextBatch_ = 0; // how many TakeBatch takes next
};

#endif
