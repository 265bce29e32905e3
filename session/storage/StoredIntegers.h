// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_STORED_INTEGERS_H
#define ZEQ_HOST_STORED_INTEGERS_H

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

/// How every backend stores an array of integers: as a text of decimal
/// numbers, one space apart ("1 2 3").
struct StoredIntegers {
  /// The text of `integers`; empty for none.
  static std::string Text(const std::vector<int>& integers) {
    std::string text;
    for (std::size_t i = 0; i < integers.size(); ++i) {
      if (i > 0)
        text += ' ';
      text += std::to_string(integers[i]);
    }
    return text;
  }

  /// Appends the integers of `text` to `integers`; false for anything else
  /// than such a text, the empty text included (a stored array has at least
  /// one element), and for a number beyond 32 bits.
  static bool Parse(const std::string& text, std::vector<int>& integers) {
    const char* at = text.c_str();
    const char* const end = at + text.size();
    for (;;) {
      while (at < end && std::isspace(static_cast<unsigned char>(*at)))
        ++at;
      if (at == end)
        return !integers.empty();
      char* next = nullptr;
      errno = 0;
      const long long value = std::strtoll(at, &next, 10);
      if (next == at || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
      integers.push_back(static_cast<int>(value));
      at = next;
    }
  }
};

#endif
