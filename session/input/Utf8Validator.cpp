// SPDX-License-Identifier: Apache-2.0
#include "Utf8Validator.h"

#include <cstdio>

// Measures one UTF-8 sequence from its lead byte, which fixes the length and the range of the
// second byte. FirstInvalid steps through a text by these lengths until one is 0, and Describe
// compares that offset with the first NUL, which is well-formed UTF-8 and so is searched for
// separately.
std::size_t Utf8Validator::SequenceLength(const unsigned char* p, std::size_t size) {
  if (size == 0)
    return 0;
  const unsigned char c = p[0];
  if (c < 0x80)
    return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF; // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0)
      low = 0xA0; // overlong
    else if (c == 0xED)
      high = 0x9F; // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0)
      low = 0x90; // overlong
    else if (c == 0xF4)
      high = 0x8F; // above U+10FFFF
  } else {
    return 0;
  }
  // The size is tested first, so that p[1] is not read past the end. E0 80 80 fails here, as 0x80
  // is below 0xA0.
  if (size < length || p[1] < low || p[1] > high)
    return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((p[i] & 0xC0) != 0x80)
      return 0;
  return length;
}

std::size_t Utf8Validator::FirstInvalid(const std::string& text) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t length = SequenceLength(data + i, text.size() - i);
    if (length == 0)
      return i;
    i += length;
  }
  return std::string::npos;
}

std::string Utf8Validator::Describe(const std::string& text) {
  std::size_t nul = text.find('\0');
  std::size_t bad = FirstInvalid(text);
  if (nul == std::string::npos && bad == std::string::npos)
    return std::string();
  if (nul != std::string::npos && (bad == std::string::npos || nul < bad))
    return "a NUL byte at byte " + std::to_string(nul + 1);
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(text[bad]));
  // Offsets count from 0 and messages from 1: 0xC0 right after "a" is at byte 2.
  return std::string("invalid UTF-8 (byte ") + hex + ") at byte " + std::to_string(bad + 1);
}
