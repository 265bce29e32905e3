// SPDX-License-Identifier: Apache-2.0
#include "ZEQUnicodeString.h"

#include "ZEQString.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <type_traits>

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

/// The same for units of a byte each.
std::size_t NarrowAsciiLead(const unsigned char* units, std::size_t n, char* out) {
  const std::size_t ascii = AsciiLead(units, n);
  if (ascii)
    std::memcpy(out, units, ascii);
  return ascii;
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

namespace {
std::size_t PutUtf8(char* out, char32_t c) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}
} // namespace

std::size_t EncodeUtf8Into(ZEQUnicodeView view, char* out) {
  std::size_t n = 0;
  if (const unsigned char* bytes = view.Latin1Units()) {
    for (std::size_t i = 0; i < view.size(); ++i)
      n += PutUtf8(out + n, bytes[i]);
    return n;
  }
  const char16_t* units = view.Utf16Units();
  const std::size_t size = view.size();
  for (std::size_t i = 0; i < size; ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = Replacement;
    }
    n += PutUtf8(out + n, c);
  }
  return n;
}

std::string EncodeUtf8(ZEQUnicodeView units) {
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

bool EqualsUtf8(ZEQUnicodeView units, const char* data, std::size_t size) {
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
    if (n > units.size() - compared || units.substr(compared, n) != ZEQUnicodeView(decoded, n))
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

namespace {
/// Decodes UTF-8 a byte per unit for as long as every character is below
/// U+0100 (ASCII, or C2 or C3 with a continuation byte); `consumed` tells
/// how far it got, the start of a sequence where the text goes on when it
/// stopped. Returns the units written.
std::size_t DecodeLatin1Into(const char* data, std::size_t size, unsigned char* out,
                             std::size_t& consumed) {
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  // The ASCII lead is copied eight bytes at a time, in place: most texts
  // are short names, for which a call to copy them would cost the most.
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, s + i, 8);
    if (word & 0x8080808080808080ull)
      break;
    std::memcpy(out + i, &word, 8);
  }
  std::size_t n = i;
  while (i < size) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      out[n++] = b;
      ++i;
    } else if ((b == 0xC2 || b == 0xC3) && i + 1 < size && (s[i + 1] & 0xC0) == 0x80) {
      out[n++] = static_cast<unsigned char>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
      i += 2;
    } else {
      break;
    }
  }
  consumed = i;
  return n;
}
} // namespace
} // namespace zeq_utf

ZEQUnicodeString::Block* ZEQUnicodeString::Allocate(std::size_t capacity, bool latin1) {
  if (capacity >= Block::Latin1Form)
    throw std::length_error("ZEQUnicodeString: text too long");
  void* memory = ::operator new(sizeof(Block) + capacity * (latin1 ? 1 : sizeof(char16_t)));
  Block* block = new (memory) Block;
  block->references.store(1, std::memory_order_relaxed);
  block->capacity = static_cast<std::uint32_t>(capacity) | (latin1 ? Block::Latin1Form : 0u);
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
    std::map<ZEQUnicodeView, Block*> byText; // views into the blocks, of either form
  };
  static Table* table = new Table; // lasting, as the blocks are
  const ZEQUnicodeView units = text.View();
  std::lock_guard<std::mutex> lock(table->mutex);
  auto found = table->byText.find(units);
  Block* block = found == table->byText.end() ? nullptr : found->second;
  if (!block) {
    ZEQUnicodeString copy;
    copy.Assign(units);
    block = copy.GetBlock();
    table->byText.emplace(copy.View(), block);
    block->references.store(Lasting, std::memory_order_relaxed); // the copy leaves it be
  }
  ZEQUnicodeString result;
  result.head_.store(Bits(block), std::memory_order_relaxed);
  result.size_ = text.size_;
  return result;
}

ZEQUnicodeString::Block* ZEQUnicodeString::Own() {
  const std::uintptr_t head = head_.load(std::memory_order_relaxed);
  if (!(head & Narrowed))
    return reinterpret_cast<Block*>(head);
  Narrow* narrow = reinterpret_cast<Narrow*>(head & ~Narrowed);
  Block* block = narrow->block;
  head_.store(Bits(block), std::memory_order_relaxed);
  FreeNarrow(narrow);
  return block;
}

ZEQUnicodeString::Block* ZEQUnicodeString::Reset(std::size_t size, std::size_t capacity,
                                                 bool latin1) {
  Block* block = capacity ? Allocate(capacity, latin1) : nullptr;
  Release();
  head_.store(Bits(block), std::memory_order_relaxed);
  offset_ = 0;
  size_ = static_cast<std::uint32_t>(size);
  return block;
}

void ZEQUnicodeString::Assign(ZEQUnicodeView units) {
  // `units` may lie in this string's own block: the copy is made before
  // the block is let go.
  const std::size_t size = units.size();
  const bool latin1 = units.FitsLatin1();
  Block* block = size ? Allocate(size, latin1) : nullptr;
  if (block && latin1)
    units.CopyTo(block->Latin1());
  else if (block)
    units.CopyTo(block->Utf16());
  Release();
  head_.store(Bits(block), std::memory_order_relaxed);
  offset_ = 0;
  size_ = static_cast<std::uint32_t>(size);
}

void ZEQUnicodeString::AssignUtf8(const char* utf8, std::size_t size) {
  if (size == 0) {
    Reset(0, 0, true);
    return;
  }
  // A unit per byte at most, a byte each while the text allows.
  Block* block = Allocate(size, true);
  std::size_t consumed = 0;
  std::size_t units = zeq_utf::DecodeLatin1Into(utf8, size, block->Latin1(), consumed);
  if (consumed < size) {
    Free(block);
    block = Allocate(size, false);
    units = zeq_utf::DecodeUtf8Into(utf8, size, block->Utf16());
  }
  // `utf8` may be this string's narrow view, which goes only now.
  Release();
  head_.store(Bits(block), std::memory_order_relaxed);
  offset_ = 0;
  size_ = static_cast<std::uint32_t>(units);
  // Room left over by a text well beyond ASCII is given back when it is large.
  if (size >= 256 && units < size - size / 4)
    Assign(View());
}

ZEQUnicodeString::ZEQUnicodeString(const char* utf8) {
  if (utf8)
    AssignUtf8(utf8, std::strlen(utf8));
}

ZEQUnicodeString::ZEQUnicodeString(const ZEQString& utf8) {
  AssignUtf8(utf8.View().data(), utf8.View().size());
}

ZEQUnicodeString::ZEQUnicodeString(const ZEQUnicodeChar* chars, int count) {
  if (chars && count > 0)
    Assign(ZEQUnicodeView(chars, static_cast<std::size_t>(count)));
}

ZEQUnicodeString::ZEQUnicodeString(const std::u16string& units) {
  Assign(units);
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
  Block* block = GetBlock();
  Hold(block);
  part.head_.store(Bits(block), std::memory_order_relaxed);
  part.offset_ = offset_ + static_cast<std::uint32_t>(begin);
  part.size_ = static_cast<std::uint32_t>(length);
  return part;
}

void ZEQUnicodeString::ReleaseAll(ZEQUnicodeString* strings, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count;) {
    Block* block = strings[i].GetBlock();
    std::size_t end = i;
    for (; end < count && strings[end].GetBlock() == block; ++end) {
      ZEQUnicodeString& text = strings[end];
      const std::uintptr_t head = text.head_.load(std::memory_order_relaxed);
      if (head & Narrowed) // the view goes; its block's reference is given back below
        FreeNarrow(reinterpret_cast<Narrow*>(head & ~Narrowed));
      text.head_.store(0, std::memory_order_relaxed);
      text.offset_ = text.size_ = 0;
    }
    DropMany(block, static_cast<std::uint32_t>(end - i)); // no more strings than a count holds
    i = end;
  }
}

namespace {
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
  void* buffers[PoolSlots > 0 ? PoolSlots : 1];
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
      ::operator delete(pool.buffers[--pool.count]);
    pool.closed = true;
  }
};
} // namespace

ZEQUnicodeString::Narrow* ZEQUnicodeString::NewNarrow(std::size_t capacity) {
  if (capacity <= PooledCapacity) {
    if (pool.count > 0)
      return static_cast<Narrow*>(pool.buffers[--pool.count]);
    capacity = PooledCapacity;
  }
  auto* narrow = static_cast<Narrow*>(::operator new(sizeof(Narrow) + capacity));
  narrow->capacity = capacity;
  return narrow;
}

void ZEQUnicodeString::FreeNarrow(Narrow* narrow) noexcept {
  if (narrow->capacity == PooledCapacity && pool.count < PoolSlots && !pool.closed) {
    if (!pool.emptierMade) { // registered with the first buffer kept
      static thread_local Emptier emptier;
      pool.emptierMade = true;
    }
    pool.buffers[pool.count++] = narrow;
    return;
  }
  ::operator delete(narrow);
}

void ZEQUnicodeString::ReleaseNarrow() noexcept {
  Narrow* narrow = reinterpret_cast<Narrow*>(head_.load(std::memory_order_relaxed) & ~Narrowed);
  Block* block = narrow->block;
  FreeNarrow(narrow);
  Drop(block);
}

const char* ZEQUnicodeString::ConvertToChar() const {
  const std::uintptr_t head = head_.load(std::memory_order_acquire);
  if (head & Narrowed)
    return reinterpret_cast<Narrow*>(head & ~Narrowed)->Text();
  const ZEQUnicodeView units = View();
  const std::size_t n = units.size();
  // The room an ASCII text needs, pooled when short; narrowed in one pass.
  Narrow* narrow = NewNarrow(n + 1);
  const std::size_t ascii = units.Visit([&](const auto* u, std::size_t size) {
    return zeq_utf::NarrowAsciiLead(u, size, narrow->Text());
  });
  if (ascii == n) {
    narrow->Text()[n] = '\0';
  } else if (ascii + zeq_utf::MaxUtf8Bytes(n - ascii) < narrow->capacity) { // the rest fits too
    char* rest = narrow->Text() + ascii;
    rest[zeq_utf::EncodeUtf8Into(units.substr(ascii), rest)] = '\0';
  } else {
    FreeNarrow(narrow);
    auto take = [&narrow](const char* bytes, std::size_t size) {
      narrow = NewNarrow(size + 1);
      std::memcpy(narrow->Text(), bytes, size);
      narrow->Text()[size] = '\0';
    };
    // A short text is encoded on the stack: no string between.
    constexpr std::size_t StackUnits = 128;
    if (n <= StackUnits) {
      char encoded[zeq_utf::MaxUtf8Bytes(StackUnits)];
      take(encoded, zeq_utf::EncodeUtf8Into(units, encoded));
    } else {
      const std::string encoded = zeq_utf::EncodeUtf8(units);
      take(encoded.data(), encoded.size());
    }
  }
  narrow->block = reinterpret_cast<Block*>(head);
  // Threads that narrow the same string at once each make a view; the first
  // stored is kept and the others let theirs go.
  std::uintptr_t expected = head;
  if (!head_.compare_exchange_strong(expected, Bits(narrow) | Narrowed, std::memory_order_acq_rel,
                                     std::memory_order_acquire)) {
    FreeNarrow(narrow);
    return reinterpret_cast<Narrow*>(expected & ~Narrowed)->Text();
  }
  return narrow->Text();
}

ZEQString ZEQUnicodeString::ConvertToString() const {
  const ZEQUnicodeView units = View();
  const std::size_t n = units.size();
  ZEQString out;
  char* bytes = out.Resize(n);
  const std::size_t ascii = units.Visit(
      [&](const auto* u, std::size_t size) { return zeq_utf::NarrowAsciiLead(u, size, bytes); });
  if (ascii != n) { // the rest encoded after the ASCII lead, inline when short
    char* rest = out.Resize(ascii + zeq_utf::MaxUtf8Bytes(n - ascii)) + ascii;
    out.Resize(ascii + zeq_utf::EncodeUtf8Into(units.substr(ascii), rest));
  }
  return out;
}

ZEQUnicodeString& ZEQUnicodeString::Append(const ZEQUnicodeString& other) {
  const std::size_t add = other.size_;
  if (add == 0)
    return *this;
  if (size_ == 0)
    return *this = other;
  Block* block = Own();
  const ZEQUnicodeView tail = other.View(); // this string's own units, when appended to itself
  const bool latin1 = block->IsLatin1() && tail.FitsLatin1();
  const std::size_t size = size_ + add;
  // A block this string alone holds grows in place: what lies past its end
  // is seen by no other string.
  if (latin1 == block->IsLatin1() && block->references.load(std::memory_order_acquire) == 1 &&
      offset_ + size <= block->Room()) {
    if (latin1)
      tail.CopyTo(block->Latin1() + offset_ + size_);
    else
      tail.CopyTo(block->Utf16() + offset_ + size_);
    size_ = static_cast<std::uint32_t>(size);
    return *this;
  }
  // Doubled, so that appending piece by piece costs linear time.
  Block* grown = Allocate(std::max(size, 2 * static_cast<std::size_t>(size_)), latin1);
  const ZEQUnicodeView units = View();
  if (latin1) {
    units.CopyTo(grown->Latin1());
    tail.CopyTo(grown->Latin1() + size_);
  } else {
    units.CopyTo(grown->Utf16());
    tail.CopyTo(grown->Utf16() + size_);
  }
  Drop(block);
  head_.store(Bits(grown), std::memory_order_relaxed);
  offset_ = 0;
  size_ = static_cast<std::uint32_t>(size);
  return *this;
}

// Each sum is built in the one string it returns, so that it is made in
// place: a move out of it would be read back before its stores are done.
ZEQUnicodeString operator+(const ZEQUnicodeString& a, const ZEQUnicodeString& b) {
  ZEQUnicodeString sum;
  if (a.IsEmpty() || b.IsEmpty()) {
    sum = a.IsEmpty() ? b : a;
    return sum;
  }
  const ZEQUnicodeView x = a.View();
  const ZEQUnicodeView y = b.View();
  const bool latin1 = x.FitsLatin1() && y.FitsLatin1();
  const std::size_t size = x.size() + y.size();
  ZEQUnicodeString::Block* block = sum.Reset(size, size, latin1);
  if (latin1) {
    x.CopyTo(block->Latin1());
    y.CopyTo(block->Latin1() + x.size());
  } else {
    x.CopyTo(block->Utf16());
    y.CopyTo(block->Utf16() + x.size());
  }
  return sum;
}

ZEQUnicodeString operator+(const ZEQUnicodeString& a, const char* b) {
  ZEQUnicodeString sum;
  if (!b || !*b) {
    sum = a;
    return sum;
  }
  // A unit per byte of the literal at most.
  const std::size_t length = std::strlen(b);
  const ZEQUnicodeView x = a.View();
  bool done = false;
  if (x.FitsLatin1()) {
    ZEQUnicodeString::Block* block = sum.Reset(0, x.size() + length, true);
    x.CopyTo(block->Latin1());
    std::size_t consumed = 0;
    const std::size_t n =
        zeq_utf::DecodeLatin1Into(b, length, block->Latin1() + x.size(), consumed);
    sum.size_ = static_cast<std::uint32_t>(x.size() + n);
    done = consumed == length;
  }
  if (!done) {
    ZEQUnicodeString::Block* block = sum.Reset(0, x.size() + length, false);
    x.CopyTo(block->Utf16());
    const std::size_t n = zeq_utf::DecodeUtf8Into(b, length, block->Utf16() + x.size());
    sum.size_ = static_cast<std::uint32_t>(x.size() + n);
  }
  return sum;
}

bool ZEQUnicodeString::EqualsConverted(const char* utf8) const {
  return *this == ZEQUnicodeString(utf8);
}

namespace {
/// The first position at or after `begin` (<= `size`) where the `length`
/// units of `pattern` lie in `text`, or -1; text and pattern of either
/// form (a pattern of `char` is ASCII). Candidates for the first unit are
/// sought eight units at a time, in loads that lie within the text: from
/// the position reached, or near the end its last eight units, with the
/// lanes that are no candidates masked off. Names are short, so most are
/// one or two loads.
template <class Unit, class PatternUnit>
int FindIn(const Unit* text, std::size_t size, const PatternUnit* pattern, std::size_t length,
           std::size_t begin) {
  if (length > size - begin)
    return -1;
  if (length == 0)
    return static_cast<int>(begin);
  using Pattern = std::make_unsigned_t<PatternUnit>;
  const char16_t first = static_cast<Pattern>(pattern[0]);
  if (sizeof(Unit) == 1 && first > 0xFF)
    return -1; // no unit of a byte is the first
  const std::size_t last = size - length;
  // The rest of the pattern, compared once its first unit is found.
  auto matchesAt = [&](std::size_t at) {
    std::size_t i = 1;
    while (i < length && text[at + i] == static_cast<Pattern>(pattern[i]))
      ++i;
    return i == length;
  };
  std::size_t at = begin;
#if defined(__SSE2__)
  constexpr std::size_t Lanes = 8;
  if (size >= Lanes) {
    const __m128i spread = sizeof(Unit) == 1 ? _mm_set1_epi8(static_cast<char>(first))
                                             : _mm_set1_epi16(static_cast<short>(first));
    while (at <= last) {
      const std::size_t from = std::min<std::size_t>(at, size - Lanes);
      const auto* load = reinterpret_cast<const __m128i*>(text + from);
      const __m128i units = sizeof(Unit) == 1 ? _mm_loadl_epi64(load) : _mm_loadu_si128(load);
      const std::size_t low = at - from;
      const std::size_t high = std::min<std::size_t>(last - from, Lanes - 1);
      const __m128i equal =
          sizeof(Unit) == 1 ? _mm_cmpeq_epi8(units, spread) : _mm_cmpeq_epi16(units, spread);
      // A bit a byte: one a lane of bytes, two a lane of UTF-16 units.
      constexpr unsigned All = sizeof(Unit) == 1 ? 0xFFu : 0xFFFFu;
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(equal)) & All;
      mask &= (All << (sizeof(Unit) * low)) & (All >> (sizeof(Unit) * (Lanes - 1 - high)));
      while (mask) {
        const std::size_t candidate =
            from + static_cast<std::size_t>(__builtin_ctz(mask)) / sizeof(Unit);
        if (matchesAt(candidate))
          return static_cast<int>(candidate);
        for (std::size_t bit = 0; bit < sizeof(Unit); ++bit)
          mask &= mask - 1;
      }
      at = from + Lanes;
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
  return View().Visit([&](const auto* text, std::size_t size) {
    return pattern.View().Visit([&](const auto* units, std::size_t length) {
      return FindIn(text, size, units, length, static_cast<std::size_t>(start));
    });
  });
}

int ZEQUnicodeString::FindAscii(const char* pattern, std::size_t length, int start) const {
  if (start < 0 || static_cast<std::size_t>(start) > size_)
    return -1;
  return View().Visit([&](const auto* text, std::size_t size) {
    return FindIn(text, size, pattern, length, static_cast<std::size_t>(start));
  });
}

int ZEQUnicodeString::SearchSubString(const ZEQUnicodeString& pattern, int start, int mode) const {
  if (mode == SearchForward)
    return FindPosition(pattern, start);
  if (mode != SearchBackward || start < 0 || static_cast<std::size_t>(start) > size_)
    return -1;
  std::size_t at = View().rfind(pattern.View(), size_ - static_cast<std::size_t>(start));
  return at == ZEQUnicodeView::npos ? -1 : static_cast<int>(at);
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
