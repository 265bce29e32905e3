// SPDX-License-Identifier: Apache-2.0
#include "ZEQToken.h"

#include <algorithm>

namespace {
// Short texts take a small batch; long ones grow it, so that a text of N
// pieces costs about log N locked operations and a token that stops early
// gives back little.
constexpr std::uint32_t FirstBatch = 16;
// Batches run 16, 32, 64 and so on up to this size, then stay there.
constexpr std::uint32_t LargestBatch = 4096;
} // namespace

ZEQToken::ZEQToken(const ZEQUnicodeString& text, int) : text_(text) {}

ZEQToken& ZEQToken::operator=(const ZEQToken& other) {
  if (this != &other) {
    // Must precede the change of text_, since the references held were taken on the old text.
    // Those of `other` stay with it, and batches start small again.
    GiveBack();
    text_ = other.text_;
    position_ = other.position_;
    window_ = other.window_;
    windowBits_ = other.windowBits_;
    windowSeparator_ = other.windowSeparator_;
    nextBatch_ = 0;
  }
  return *this;
}

// The piece is [result, position_). In "::a:b" with ':' the first call returns 2 and stops at 3,
// the next returns 4 and stops at 5. At the end the piece is empty.
std::size_t ZEQToken::DelimitAny(std::u16string_view s, std::u16string_view separators) {
  auto isSeparator = [separators](char16_t c) {
    return std::find(separators.begin(), separators.end(), c) != separators.end();
  };
  const std::size_t size = s.size();
  while (position_ < size && isSeparator(s[position_]))
    ++position_;
  const std::size_t begin = position_;
  while (position_ < size && !isSeparator(s[position_]))
    ++position_;
  return begin;
}

// Bit k stands for unit `at` + k: "a,b,c" from 0 with ',' sets bits 1 and 3. `at` must not exceed
// the text's size.
void ZEQToken::FillWindow(std::u16string_view s, std::size_t at, char16_t separator) {
  const char16_t* units = s.data() + at;
  const std::size_t n = std::min(Window, s.size() - at);
  std::uint64_t bits = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i spread = _mm_set1_epi16(static_cast<short>(separator));
  for (; i + 16 <= n; i += 16) {
    const __m128i low =
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i)), spread);
    const __m128i high =
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8)), spread);
    // Packing turns each 16-bit match into one byte, so the mask has one bit per unit.
    const unsigned lanes = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
    bits |= static_cast<std::uint64_t>(lanes) << i;
  }
#endif
  for (; i < n; ++i)
    bits |= static_cast<std::uint64_t>(units[i] == separator) << i;
  window_ = at;
  windowBits_ = bits;
  windowSeparator_ = separator;
}

// Call it only with no references held: held_ is set, not added to.
void ZEQToken::TakeBatch() {
  const std::uint32_t batch = nextBatch_ ? nextBatch_ : FirstBatch;
  ZEQUnicodeString::HoldShared(text_, batch);
  held_ = batch;
  nextBatch_ = std::min(2 * batch, LargestBatch);
}
