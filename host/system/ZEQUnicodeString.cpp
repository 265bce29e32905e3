#include "ZEQUnicodeString.h"

#include "ZEQString.h"

#include <cstdint>
#include <cstring>

namespace zeq_utf {
namespace {
constexpr char16_t Replacement = 0xFFFD;

void PutCodePoint(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  c -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

// The range that the second byte of a sequence may take, by its lead byte;
// later bytes are always 80..BF. Zero length marks an invalid lead byte.
struct Lead {
  int length;
  unsigned char low, high;
};

Lead Classify(unsigned char b) {
  if (b < 0x80)
    return {1, 0, 0};
  if (b >= 0xC2 && b <= 0xDF)
    return {2, 0x80, 0xBF};
  if (b == 0xE0)
    return {3, 0xA0, 0xBF};
  if (b == 0xED)
    return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF)
    return {3, 0x80, 0xBF};
  if (b == 0xF0)
    return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3)
    return {4, 0x80, 0xBF};
  if (b == 0xF4)
    return {4, 0x80, 0x8F};
  return {0, 0, 0};
}
} // namespace

std::u16string DecodeUtf8(const char* data, std::size_t size, std::size_t* replaced) {
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  // The ASCII lead, most often the whole text, is widened in one go.
  std::size_t i = 0;
  while (i < size && s[i] < 0x80)
    ++i;
  std::u16string out(i, u'\0');
  for (std::size_t k = 0; k < i; ++k)
    out[k] = s[k];
  std::size_t bad = 0;
  if (i < size)
    out.reserve(size);
  while (i < size) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    Lead lead = Classify(b);
    if (lead.length == 0) {
      out.push_back(Replacement);
      ++bad;
      ++i;
      continue;
    }
    char32_t c = b & (0xFF >> (lead.length + 1));
    std::size_t j = 1;
    for (; j < static_cast<std::size_t>(lead.length); ++j) {
      if (i + j >= size)
        break;
      unsigned char next = s[i + j];
      unsigned char low = j == 1 ? lead.low : 0x80;
      unsigned char high = j == 1 ? lead.high : 0xBF;
      if (next < low || next > high)
        break;
      c = (c << 6) | (next & 0x3F);
    }
    if (j == static_cast<std::size_t>(lead.length)) {
      PutCodePoint(out, c);
    } else {
      out.push_back(Replacement); // the maximal subpart consumed so far
      ++bad;
    }
    i += j;
  }
  if (replaced)
    *replaced = bad;
  return out;
}

std::string EncodeUtf8(const std::u16string& units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = Replacement;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool IsValidUtf8(const char* data, std::size_t size) {
  std::size_t replaced = 0;
  DecodeUtf8(data, size, &replaced);
  return replaced == 0;
}
} // namespace zeq_utf

ZEQUnicodeString::ZEQUnicodeString(const char* utf8) {
  if (utf8)
    units_ = zeq_utf::DecodeUtf8(utf8, std::strlen(utf8));
}

ZEQUnicodeString::ZEQUnicodeString(const ZEQString& utf8)
    : units_(zeq_utf::DecodeUtf8(utf8.Std().data(), utf8.Std().size())) {}

ZEQUnicodeString::ZEQUnicodeString(const ZEQUnicodeChar* chars, int count) {
  if (chars && count > 0)
    units_.assign(chars, static_cast<std::size_t>(count));
}

ZEQUnicodeString& ZEQUnicodeString::operator=(const char* utf8) {
  units_ = utf8 ? zeq_utf::DecodeUtf8(utf8, std::strlen(utf8)) : std::u16string();
  return *this;
}

namespace {
constexpr std::size_t NarrowHeader = sizeof(std::size_t);

/// Room for `bytes` bytes and a NUL in `buffer` (capacity first), reusing it
/// when it is large enough: writing the same text at the same place keeps
/// the views handed out earlier valid.
char* NarrowRoom(std::unique_ptr<char[]>& buffer, std::size_t bytes) {
  std::size_t capacity = 0;
  if (buffer)
    std::memcpy(&capacity, buffer.get(), NarrowHeader);
  if (!buffer || capacity < bytes + 1) {
    capacity = bytes + 1;
    buffer.reset(new char[NarrowHeader + capacity]);
    std::memcpy(buffer.get(), &capacity, NarrowHeader);
  }
  return buffer.get() + NarrowHeader;
}
} // namespace

const char* ZEQUnicodeString::ConvertToChar() const {
  const std::size_t n = units_.size();
  std::size_t ascii = 0;
  while (ascii < n && units_[ascii] < 0x80)
    ++ascii;
  if (ascii == n) { // one allocation at most, and none once the buffer is there
    char* out = NarrowRoom(narrow_, n);
    for (std::size_t i = 0; i < n; ++i)
      out[i] = static_cast<char>(units_[i]);
    out[n] = '\0';
    return out;
  }
  const std::string encoded = zeq_utf::EncodeUtf8(units_);
  char* out = NarrowRoom(narrow_, encoded.size());
  std::memcpy(out, encoded.data(), encoded.size());
  out[encoded.size()] = '\0';
  return out;
}

ZEQString ZEQUnicodeString::ConvertToString() const {
  return ZEQString(zeq_utf::EncodeUtf8(units_));
}

ZEQUnicodeString& ZEQUnicodeString::Append(const ZEQUnicodeString& other) {
  units_ += other.units_;
  return *this;
}

ZEQUnicodeString operator+(const ZEQUnicodeString& a, const ZEQUnicodeString& b) {
  return ZEQUnicodeString(a.units_ + b.units_);
}

ZEQUnicodeString operator+(const ZEQUnicodeString& a, const char* b) {
  if (!b)
    return a;
  // Built in one string: the literal's ASCII is appended as it is.
  const std::size_t length = std::strlen(b);
  std::u16string units;
  units.reserve(a.units_.size() + length);
  units = a.units_;
  std::size_t i = 0;
  for (; i < length && static_cast<unsigned char>(b[i]) < 0x80; ++i)
    units.push_back(static_cast<unsigned char>(b[i]));
  if (i < length)
    units += zeq_utf::DecodeUtf8(b + i, length - i);
  return ZEQUnicodeString(std::move(units));
}

bool ZEQUnicodeString::EqualsConverted(const char* utf8) const {
  return *this == ZEQUnicodeString(utf8);
}

int ZEQUnicodeString::FindPosition(const ZEQUnicodeString& pattern, int start) const {
  if (start < 0 || static_cast<std::size_t>(start) > units_.size())
    return -1;
  std::size_t at = units_.find(pattern.units_, static_cast<std::size_t>(start));
  return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int ZEQUnicodeString::FindAscii(const char* pattern, std::size_t length, int start) const {
  if (start < 0 || static_cast<std::size_t>(start) > units_.size())
    return -1;
  const std::size_t begin = static_cast<std::size_t>(start);
  if (length > units_.size() - begin)
    return -1;
  if (length == 0)
    return start;
  const char16_t* text = units_.data();
  const char16_t first = static_cast<unsigned char>(pattern[0]);
  // Candidates for the first unit are sought four units at a time: a word
  // without that unit in any of its lanes is skipped whole.
  constexpr std::uint64_t Ones = 0x0001000100010001ull;
  constexpr std::uint64_t Highs = 0x8000800080008000ull;
  const std::uint64_t spread = first * Ones;
  const std::size_t last = units_.size() - length;
  for (std::size_t at = begin; at <= last;) {
    if (last - at >= 3) {
      std::uint64_t word;
      std::memcpy(&word, text + at, 8);
      const std::uint64_t x = word ^ spread;
      if (((x - Ones) & ~x & Highs) == 0) {
        at += 4;
        continue;
      }
    }
    if (text[at] == first) {
      std::size_t i = 1;
      while (i < length && text[at + i] == static_cast<unsigned char>(pattern[i]))
        ++i;
      if (i == length)
        return static_cast<int>(at);
    }
    ++at;
  }
  return -1;
}

int ZEQUnicodeString::SearchSubString(const ZEQUnicodeString& pattern, int start, int mode) const {
  if (mode == SearchForward)
    return FindPosition(pattern, start);
  if (mode != SearchBackward || start < 0 || static_cast<std::size_t>(start) > units_.size())
    return -1;
  std::size_t at = units_.rfind(pattern.units_, units_.size() - static_cast<std::size_t>(start));
  return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int ZEQUnicodeString::BuildFromNum(int number, const char* format) {
  if (!format)
    return 0;
  // Formats are checked, never handed to printf: only one integer conversion
  // and plain text are allowed.
  std::string out;
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out.push_back(*p);
      continue;
    }
    ++p;
    if (*p == '%') {
      out.push_back('%');
    } else if ((*p == 'd' || *p == 'i') && conversions == 0) {
      out += std::to_string(number);
      ++conversions;
    } else {
      return 0;
    }
  }
  if (conversions != 1)
    return 0;
  units_ = zeq_utf::DecodeUtf8(out.data(), out.size());
  return 1;
}
