// SPDX-License-Identifier: Apache-2.0
#include "ZEQUnicodeString.h"

#include "ZEQString.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zeq_utf {
namespace {
constexpr char16_t Replacement = 0xFFFD;

/// Writes `c` at `out`; the units written.
std::size_t PutCodePoint(char16_t* out, char32_t c) {
  if (c < 0x10000) {
    out[0] = static_cast<char16_t>(c);
    return 1;
  }
  c -= 0x10000;
  out[0] = static_cast<char16_t>(0xD800 + (c >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  return 2;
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

/// How many of the `n` bytes or units at `text` are ASCII before the first
/// that is not, found eight bytes at a time.
template <class Unit> std::size_t AsciiLead(const Unit* text, std::size_t n) {
  constexpr std::size_t PerWord = 8 / sizeof(Unit);
  constexpr std::uint64_t NotAscii =
      sizeof(Unit) == 1 ? 0x8080808080808080ull : 0xFF80FF80FF80FF80ull;
  std::size_t i = 0;
  for (; i + PerWord <= n; i += PerWord) {
    std::uint64_t word;
    std::memcpy(&word, text + i, 8);
    if (word & NotAscii)
      break;
  }
  while (i < n && text[i] < 0x80)
    ++i;
  return i;
}

/// Writes the `n` units at `units` to `out` as bytes for as long as they are
/// ASCII; how many were. Eight at a time, the last eight of the text once
/// fewer are left, so that a short name is a load or two and no loop.
std::size_t NarrowAsciiLead(const char16_t* units, std::size_t n, char* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  if (n >= 8) {
    const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (;;) {
      const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, notAscii), zero)) != 0xFFFF)
        break;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(eight, eight));
      if (i + 8 == n)
        return n;
      i = std::min(i + 8, n - 8); // the last eight may cover some again
    }
  }
#endif
  for (; i < n && units[i] < 0x80; ++i)
    out[i] = static_cast<char>(units[i]);
  return i;
}

std::size_t DecodeUtf8Into(const char* data, std::size_t size, char16_t* out,
                           std::size_t* replaced) {
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  // The ASCII lead, most often the whole text, is widened in one go.
  std::size_t i = AsciiLead(s, size);
  for (std::size_t k = 0; k < i; ++k)
    out[k] = s[k];
  std::size_t n = i;
  std::size_t bad = 0;
  while (i < size) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out[n++] = b;
      ++i;
      continue;
    }
    Lead lead = Classify(b);
    if (lead.length == 0) {
      out[n++] = Replacement;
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
      n += PutCodePoint(out + n, c); // four bytes make at most two units
    } else {
      out[n++] = Replacement; // the maximal subpart consumed so far
      ++bad;
    }
    i += j;
  }
  if (replaced)
    *replaced = bad;
  return n;
}

std::u16string DecodeUtf8(const char* data, std::size_t size, std::size_t* replaced) {
  std::u16string out(size, u'\0');
  out.resize(DecodeUtf8Into(data, size, out.data(), replaced));
  return out;
}

std::size_t EncodeUtf8Into(std::u16string_view units, char* out) {
  std::size_t n = 0;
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
      out[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
      out[n++] = static_cast<char>(0xC0 | (c >> 6));
      out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out[n++] = static_cast<char>(0xE0 | (c >> 12));
      out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out[n++] = static_cast<char>(0xF0 | (c >> 18));
      out[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return n;
}

std::string EncodeUtf8(std::u16string_view units) {
  // In chunks, so that a long text needs no room for its worst case; a
  // chunk never ends between the two units of a pair.
  constexpr std::size_t Chunk = 256;
  char encoded[MaxUtf8Bytes(Chunk)];
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size();) {
    std::size_t n = std::min(Chunk, units.size() - i);
    if (i + n < units.size() && units[i + n - 1] >= 0xD800 && units[i + n - 1] <= 0xDBFF)
      --n;
    out.append(encoded, EncodeUtf8Into(units.substr(i, n), encoded));
    i += n;
  }
  return out;
}

bool EqualsUtf8(std::u16string_view units, const char* data, std::size_t size) {
  if (units.size() > size) // never more units than bytes
    return false;
  constexpr std::size_t Chunk = 256;
  char16_t decoded[Chunk];
  auto continues = [&](std::size_t at) {
    return (static_cast<unsigned char>(data[at]) & 0xC0) == 0x80;
  };
  std::size_t compared = 0;
  for (std::size_t i = 0; i < size;) {
    // A chunk ends where no sequence is cut, so that it decodes as it does
    // within the whole text: before the last lead byte of its final three
    // when that lead's sequence would reach past the end. A continuation
    // byte further on is stray and decodes alone, wherever the cut falls.
    std::size_t end = std::min(size, i + Chunk);
    for (std::size_t lead = end; end < size && lead > end - 3 && lead > i + 1;) {
      if (continues(--lead))
        continue;
      if (lead + static_cast<std::size_t>(Classify(static_cast<unsigned char>(data[lead])).length) >
          end)
        end = lead;
      break;
    }
    const std::size_t n = DecodeUtf8Into(data + i, end - i, decoded);
    if (n > units.size() - compared ||
        std::memcmp(decoded, units.data() + compared, n * sizeof(char16_t)) != 0)
      return false;
    compared += n;
    i = end;
  }
  return compared == units.size();
}

bool IsValidUtf8(const char* data, std::size_t size) {
  std::size_t replaced = 0;
  DecodeUtf8(data, size, &replaced);
  return replaced == 0;
}
} // namespace zeq_utf

ZEQUnicodeString::Block* ZEQUnicodeString::Allocate(std::size_t capacity) {
  if (capacity > UINT32_MAX)
    throw std::length_error("ZEQUnicodeString: text too long");
  void* memory = ::operator new(sizeof(Block) + capacity * sizeof(char16_t));
  Block* block = new (memory) Block;
  block->references.store(1, std::memory_order_relaxed);
  block->capacity = static_cast<std::uint32_t>(capacity);
  return block;
}

void ZEQUnicodeString::Free(Block* block) {
  block->~Block();
  ::operator delete(block);
}

ZEQUnicodeString ZEQUnicodeString::Interned(const ZEQUnicodeString& text) {
  if (text.size_ == 0)
    return ZEQUnicodeString();
  struct Table {
    std::mutex mutex;
    std::unordered_map<std::u16string_view, Block*> byText; // views into the blocks
  };
  static Table* table = new Table; // lasting, as the blocks are
  std::lock_guard<std::mutex> lock(table->mutex);
  auto found = table->byText.find(text.View());
  Block* block = found == table->byText.end() ? nullptr : found->second;
  if (!block) {
    block = Allocate(text.size_);
    block->references.store(Lasting, std::memory_order_relaxed);
    std::memcpy(block->Units(), text.Data(), text.size_ * sizeof(char16_t));
    try {
      table->byText.emplace(std::u16string_view(block->Units(), text.size_), block);
    } catch (...) {
      Free(block);
      throw;
    }
  }
  ZEQUnicodeString result;
  result.block_ = block;
  result.size_ = text.size_;
  return result;
}

char16_t* ZEQUnicodeString::Reset(std::size_t size, std::size_t capacity) {
  Block* block = capacity ? Allocate(capacity) : nullptr;
  Drop(block_);
  DropNarrow();
  block_ = block;
  offset_ = 0;
  size_ = static_cast<std::uint32_t>(size);
  return block ? block->Units() : nullptr;
}

void ZEQUnicodeString::Assign(const char16_t* units, std::size_t size) {
  // `units` may lie in this string's own block, which Reset lets go.
  Block* old = block_;
  Hold(old);
  char16_t* out = Reset(size, size);
  if (size)
    std::memcpy(out, units, size * sizeof(char16_t));
  Drop(old);
}

void ZEQUnicodeString::AssignUtf8(const char* utf8, std::size_t size) {
  // A unit per byte at most; room left over by a text well beyond ASCII is
  // given back when it is large.
  char16_t* out = Reset(0, size);
  const std::size_t units = zeq_utf::DecodeUtf8Into(utf8, size, out);
  size_ = static_cast<std::uint32_t>(units);
  if (units == 0)
    Reset(0, 0);
  else if (size >= 256 && units < size - size / 4)
    Assign(Data(), units);
}

ZEQUnicodeString::ZEQUnicodeString(const char* utf8) {
  if (utf8)
    AssignUtf8(utf8, std::strlen(utf8));
}

ZEQUnicodeString::ZEQUnicodeString(const ZEQString& utf8) {
  AssignUtf8(utf8.Std().data(), utf8.Std().size());
}

ZEQUnicodeString::ZEQUnicodeString(const ZEQUnicodeChar* chars, int count) {
  if (chars && count > 0)
    Assign(chars, static_cast<std::size_t>(count));
}

ZEQUnicodeString::ZEQUnicodeString(const std::u16string& units) {
  Assign(units.data(), units.size());
}

ZEQUnicodeString ZEQUnicodeString::FromUtf8(const char* utf8, std::size_t size) {
  ZEQUnicodeString text;
  if (utf8)
    text.AssignUtf8(utf8, size);
  return text;
}

ZEQUnicodeString& ZEQUnicodeString::operator=(const char* utf8) {
  AssignUtf8(utf8 ? utf8 : "", utf8 ? std::strlen(utf8) : 0);
  return *this;
}

ZEQUnicodeString ZEQUnicodeString::Substring(std::size_t begin, std::size_t length) const {
  ZEQUnicodeString part;
  if (begin >= size_)
    return part;
  length = std::min<std::size_t>(length, size_ - begin);
  if (length == 0)
    return part;
  Hold(block_);
  part.block_ = block_;
  part.offset_ = offset_ + static_cast<std::uint32_t>(begin);
  part.size_ = static_cast<std::uint32_t>(length);
  return part;
}

void ZEQUnicodeString::ReleaseAll(ZEQUnicodeString* strings, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count;) {
    Block* block = strings[i].block_;
    std::size_t end = i;
    for (; end < count && strings[end].block_ == block; ++end) {
      ZEQUnicodeString& text = strings[end];
      text.DropNarrow();
      text.block_ = nullptr;
      text.offset_ = text.size_ = 0;
    }
    DropMany(block, static_cast<std::uint32_t>(end - i)); // no more strings than a count holds
    i = end;
  }
}

namespace {
constexpr std::size_t NarrowHeader = sizeof(std::size_t);
// Short narrow views (most names and keys) get buffers of one size, which a
// thread keeps a few of for its next views instead of freeing them: a view
// is often made of a string that goes soon after. Under AddressSanitizer
// every buffer is freed, so that a view used after its string goes is found.
constexpr std::size_t PooledCapacity = 64;
#if defined(__SANITIZE_ADDRESS__)
constexpr int PoolSlots = 0;
#else
constexpr int PoolSlots = 8;
#endif

// Plain data, usable until the thread's storage goes; Emptier frees what it
// holds at the end of the thread and makes it keep nothing after.
struct NarrowPool {
  char* buffers[PoolSlots > 0 ? PoolSlots : 1];
  int count;
  bool closed;
  bool emptierMade;
};
// The library is loaded with its programs, so its few bytes of thread data
// can lie in the static block and be reached without a call.
__attribute__((tls_model("initial-exec"))) thread_local NarrowPool pool;

struct Emptier {
  Emptier() = default;
  Emptier(const Emptier&) = delete;
  Emptier& operator=(const Emptier&) = delete;
  ~Emptier() {
    while (pool.count > 0)
      delete[] pool.buffers[--pool.count];
    pool.closed = true;
  }
};

char* NewNarrow(std::size_t capacity) {
  if (capacity <= PooledCapacity) {
    if (pool.count > 0)
      return pool.buffers[--pool.count];
    capacity = PooledCapacity;
  }
  char* buffer = new char[NarrowHeader + capacity];
  std::memcpy(buffer, &capacity, NarrowHeader);
  return buffer;
}

/// Frees a narrow view's buffer or keeps it for the next view.
void FreeNarrow(char* buffer) noexcept {
  std::size_t capacity = 0;
  std::memcpy(&capacity, buffer, NarrowHeader);
  if (capacity == PooledCapacity && pool.count < PoolSlots && !pool.closed) {
    if (!pool.emptierMade) { // registered with the first buffer kept
      static thread_local Emptier emptier;
      pool.emptierMade = true;
    }
    pool.buffers[pool.count++] = buffer;
    return;
  }
  delete[] buffer;
}
} // namespace

void ZEQUnicodeString::ReleaseNarrow() noexcept {
  // Only a change to the string or its end lets the view go, and no other
  // thread may use the string then: no exchange is needed.
  char* buffer = narrow_.load(std::memory_order_acquire);
  narrow_.store(nullptr, std::memory_order_relaxed);
  if (buffer)
    FreeNarrow(buffer);
}

const char* ZEQUnicodeString::ConvertToChar() const {
  if (const char* made = narrow_.load(std::memory_order_acquire))
    return made + NarrowHeader;
  const std::size_t n = size_;
  const char16_t* units = Data();
  // The room an ASCII text needs, pooled when short; narrowed in one pass.
  char* buffer = NewNarrow(n + 1);
  const std::size_t ascii = zeq_utf::NarrowAsciiLead(units, n, buffer + NarrowHeader);
  std::size_t capacity = 0;
  std::memcpy(&capacity, buffer, NarrowHeader);
  if (ascii == n) {
    buffer[NarrowHeader + n] = '\0';
  } else if (ascii + zeq_utf::MaxUtf8Bytes(n - ascii) < capacity) { // the rest fits too
    char* rest = buffer + NarrowHeader + ascii;
    rest[zeq_utf::EncodeUtf8Into(View().substr(ascii), rest)] = '\0';
  } else {
    FreeNarrow(buffer);
    auto take = [&buffer](const char* bytes, std::size_t size) {
      buffer = NewNarrow(size + 1);
      std::memcpy(buffer + NarrowHeader, bytes, size);
      buffer[NarrowHeader + size] = '\0';
    };
    // A short text is encoded on the stack: no string between.
    constexpr std::size_t StackUnits = 128;
    if (n <= StackUnits) {
      char encoded[zeq_utf::MaxUtf8Bytes(StackUnits)];
      take(encoded, zeq_utf::EncodeUtf8Into(View(), encoded));
    } else {
      const std::string encoded = zeq_utf::EncodeUtf8(View());
      take(encoded.data(), encoded.size());
    }
  }
  // Threads that narrow the same string at once each make a view; the first
  // stored is kept and the others let theirs go.
  char* expected = nullptr;
  if (!narrow_.compare_exchange_strong(expected, buffer, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
    FreeNarrow(buffer);
    buffer = expected;
  }
  return buffer + NarrowHeader;
}

ZEQString ZEQUnicodeString::ConvertToString() const {
  const std::size_t n = size_;
  const char16_t* units = Data();
  ZEQString out;
  const std::size_t ascii = zeq_utf::NarrowAsciiLead(units, n, out.Resize(n));
  if (ascii != n) { // the rest encoded after the ASCII lead, inline when short
    char* rest = out.Resize(ascii + zeq_utf::MaxUtf8Bytes(n - ascii)) + ascii;
    out.Resize(ascii + zeq_utf::EncodeUtf8Into(View().substr(ascii), rest));
  }
  return out;
}

ZEQUnicodeString& ZEQUnicodeString::Append(const ZEQUnicodeString& other) {
  const std::size_t add = other.size_;
  if (add == 0)
    return *this;
  if (size_ == 0)
    return *this = other;
  DropNarrow();
  const std::size_t size = size_ + add;
  // A block this string alone holds grows in place: what lies past its end
  // is seen by no other string.
  if (block_->references.load(std::memory_order_acquire) == 1 &&
      offset_ + size <= block_->capacity) {
    std::memcpy(block_->Units() + offset_ + size_, other.Data(), add * sizeof(char16_t));
    size_ = static_cast<std::uint32_t>(size);
    return *this;
  }
  // Doubled, so that appending piece by piece costs linear time.
  Block* block = Allocate(std::max(size, 2 * static_cast<std::size_t>(size_)));
  std::memcpy(block->Units(), Data(), size_ * sizeof(char16_t));
  std::memcpy(block->Units() + size_, other.Data(), add * sizeof(char16_t));
  Drop(block_);
  block_ = block;
  offset_ = 0;
  size_ = static_cast<std::uint32_t>(size);
  return *this;
}

ZEQUnicodeString operator+(const ZEQUnicodeString& a, const ZEQUnicodeString& b) {
  if (a.IsEmpty())
    return b;
  if (b.IsEmpty())
    return a;
  ZEQUnicodeString sum;
  const std::size_t size = static_cast<std::size_t>(a.size_) + b.size_;
  char16_t* out = sum.Reset(size, size);
  std::memcpy(out, a.Data(), a.size_ * sizeof(char16_t));
  std::memcpy(out + a.size_, b.Data(), b.size_ * sizeof(char16_t));
  return sum;
}

ZEQUnicodeString operator+(const ZEQUnicodeString& a, const char* b) {
  if (!b || !*b)
    return a;
  // Built in one string: a unit per byte of the literal at most.
  const std::size_t length = std::strlen(b);
  ZEQUnicodeString sum;
  char16_t* out = sum.Reset(0, static_cast<std::size_t>(a.size_) + length);
  std::memcpy(out, a.Data(), a.size_ * sizeof(char16_t));
  std::size_t n = a.size_;
  std::size_t i = 0;
  for (; i < length && static_cast<unsigned char>(b[i]) < 0x80; ++i)
    out[n++] = static_cast<unsigned char>(b[i]);
  if (i < length)
    n += zeq_utf::DecodeUtf8Into(b + i, length - i, out + n);
  sum.size_ = static_cast<std::uint32_t>(n);
  return sum;
}

bool ZEQUnicodeString::EqualsConverted(const char* utf8) const {
  return *this == ZEQUnicodeString(utf8);
}

namespace {
/// The first position at or after `begin` (<= `size`) where the `length`
/// units of `pattern` lie in `text`, or -1. Candidates for the first unit
/// are sought eight at a time, in loads that lie within the text: from the
/// position reached, or near the end its last eight units, with the lanes
/// that are no candidates masked off. Names are short, so most are one or
/// two loads.
template <class Unit>
int FindIn(const char16_t* text, std::size_t size, const Unit* pattern, std::size_t length,
           std::size_t begin) {
  if (length > size - begin)
    return -1;
  if (length == 0)
    return static_cast<int>(begin);
  const char16_t first = static_cast<std::make_unsigned_t<Unit>>(pattern[0]);
  const std::size_t last = size - length;
  // The rest of the pattern, compared once its first unit is found.
  auto matchesAt = [&](std::size_t at) {
    std::size_t i = 1;
    while (i < length && text[at + i] == static_cast<std::make_unsigned_t<Unit>>(pattern[i]))
      ++i;
    return i == length;
  };
  std::size_t at = begin;
#if defined(__SSE2__)
  if (size >= 8) {
    const __m128i spread = _mm_set1_epi16(static_cast<short>(first));
    while (at <= last) {
      const std::size_t from = std::min<std::size_t>(at, size - 8);
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
      const std::size_t low = at - from;
      const std::size_t high = std::min<std::size_t>(last - from, 7);
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, spread)));
      mask &= (0xFFFFu << (2 * low)) & (0xFFFFu >> (2 * (7 - high)));
      for (; mask; mask &= mask - 1, mask &= mask - 1) { // two bits a lane
        const std::size_t candidate = from + static_cast<std::size_t>(__builtin_ctz(mask)) / 2;
        if (matchesAt(candidate))
          return static_cast<int>(candidate);
      }
      at = from + 8;
    }
    return -1;
  }
#endif
  for (; at <= last; ++at)
    if (text[at] == first && matchesAt(at))
      return static_cast<int>(at);
  return -1;
}
} // namespace

int ZEQUnicodeString::FindPosition(const ZEQUnicodeString& pattern, int start) const {
  if (start < 0 || static_cast<std::size_t>(start) > size_)
    return -1;
  return FindIn(Data(), size_, pattern.Data(), pattern.size_, static_cast<std::size_t>(start));
}

int ZEQUnicodeString::FindAscii(const char* pattern, std::size_t length, int start) const {
  if (start < 0 || static_cast<std::size_t>(start) > size_)
    return -1;
  return FindIn(Data(), size_, pattern, length, static_cast<std::size_t>(start));
}

int ZEQUnicodeString::SearchSubString(const ZEQUnicodeString& pattern, int start, int mode) const {
  if (mode == SearchForward)
    return FindPosition(pattern, start);
  if (mode != SearchBackward || start < 0 || static_cast<std::size_t>(start) > size_)
    return -1;
  std::size_t at = View().rfind(pattern.View(), size_ - static_cast<std::size_t>(start));
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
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
  AssignUtf8(out.data(), out.size());
  return 1;
}
