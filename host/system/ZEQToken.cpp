// SPDX-License-Identifier: Apache-2.0
#include "ZEQToken.h"

#include <algorithm>

namespace {
// Short texts take a small batch; long ones grow it, so that a text of N
// pieces costs about log N locked operations and a token that stops early
// gives back little.
constexpr std::uint32_t FirstBatch = 16;
constexpr std::uint32_t LargestBatch = 4096;
} // namespace

ZEQToken::ZEQToken(const ZEQUnicodeString& text, int) : text_(text) {}

ZEQToken& ZEQToken::operator=(const ZEQToken& other) {
  if (this != &other) {
    GiveBack();
    text_ = other.text_;
    position_ = other.position_;
    nextBatch_ = 0;
  }
  return *this;
}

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

void ZEQToken::TakeBatch() {
  const std::uint32_t batch = nextBatch_ ? nextBatch_ : FirstBatch;
  ZEQUnicodeString::HoldShared(text_, batch);
  held_ = batch;
  nextBatch_ = std::min(2 * batch, LargestBatch);
}
