// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_UTF8_VALIDATOR_H
#define ZEQ_HOST_UTF8_VALIDATOR_H

#include <cstddef>
#include <string>

/// Checks outside text (journals, catalogs, icon lists) before anything
/// reads it, so that a bad byte is reported where it stands.
class Utf8Validator {
public:
  /// The length of the well-formed UTF-8 sequence at the start of `data`
  /// (1 to 4), or 0 when it is ill-formed, truncated, overlong, a surrogate
  /// or above U+10FFFF. `size` 0 gives 0.
  static std::size_t SequenceLength(const unsigned char* data, std::size_t size);

  /// The offset of the first byte that is not part of well-formed UTF-8, or
  /// npos when the whole text is well-formed.
  static std::size_t FirstInvalid(const std::string& text);

  /// What is wrong at the start of a text (the first NUL or ill-formed byte),
  /// as "a NUL byte at byte 3" or "invalid UTF-8 (byte 0xC0) at byte 7";
  /// empty when the text is well-formed and holds no NUL.
  static std::string Describe(const std::string& text);
};

#endif
