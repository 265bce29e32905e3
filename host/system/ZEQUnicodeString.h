// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_UNICODE_STRING_H
#define ZEQ_UNICODE_STRING_H

#include "ZEQUnicodeChar.h"
#include "ZEQUnicodeView.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

class ZEQString;

namespace zeq_utf {
/// True when the `length` bytes at `text` are all ASCII. Inline, eight bytes
/// at a time, so that for a literal the compiler answers it.
inline bool IsAsciiText(const char* text, std::size_t length) {
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text + i, 8);
    if (word & 0x8080808080808080ull)
      return false;
  }
  for (; i < length; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80)
      return false;
  return true;
}
} // namespace zeq_utf

/// The host's Unicode string: UTF-16 code units, held a byte per unit when
/// every unit is below U+0100 (Latin-1) and as UTF-16 otherwise, so that
/// the long texts of names and identifiers take a byte a character. Every
/// operation takes either form, and operands of both.
///
/// Text given as UTF-8 converts losslessly when it is valid. Invalid UTF-8
/// never fails: each maximal ill-formed subsequence (a stray continuation
/// byte, a truncated sequence, an overlong form, an encoded surrogate, a value
/// above U+10FFFF) becomes one U+FFFD REPLACEMENT CHARACTER, so decoding is
/// total and the rest of the text survives. Unpaired surrogates in the UTF-16
/// text likewise become U+FFFD in the narrow view.
///
/// Copies share their units, which are copied only when a shared string is
/// changed; a part taken with Substring shares them too. So reading a stored
/// text and splitting it makes no copy of the text: the pieces keep the whole
/// text's buffer alive while any of them lives.
class ZEQUnicodeString {
public:
  ZEQUnicodeString() = default;
  /// From UTF-8; a null text gives the empty string.
  ZEQUnicodeString(const char* utf8);
  explicit ZEQUnicodeString(const ZEQString& utf8);
  /// From `count` code units at `chars`; a null pointer or count <= 0 gives "".
  ZEQUnicodeString(const ZEQUnicodeChar* chars, int count);
  explicit ZEQUnicodeString(const std::u16string& units);
  /// From `size` bytes of UTF-8 at `utf8`, NULs included.
  static ZEQUnicodeString FromUtf8(const char* utf8, std::size_t size);

  ZEQUnicodeString(const ZEQUnicodeString& other) noexcept
      : offset_(other.offset_), size_(other.size_) {
    Block* block = other.GetBlock();
    Hold(block);
    head_.store(Bits(block), std::memory_order_relaxed);
  }
  // The narrow view goes along. Plain loads and stores: no other thread may
  // use a string moved from, and every copy the lists make would otherwise
  // pay a locked exchange.
  ZEQUnicodeString(ZEQUnicodeString&& other) noexcept
      : head_(other.head_.load(std::memory_order_relaxed)), offset_(other.offset_),
        size_(other.size_) {
    other.head_.store(0, std::memory_order_relaxed);
    other.offset_ = other.size_ = 0;
  }
  ~ZEQUnicodeString() { Release(); }
  // The narrow view is not shared: each string makes its own when asked.
  ZEQUnicodeString& operator=(const ZEQUnicodeString& other) noexcept {
    Block* block = other.GetBlock();
    Hold(block);
    Release();
    head_.store(Bits(block), std::memory_order_relaxed);
    offset_ = other.offset_;
    size_ = other.size_;
    return *this;
  }
  ZEQUnicodeString& operator=(ZEQUnicodeString&& other) noexcept {
    if (this != &other) {
      Release();
      head_.store(other.head_.load(std::memory_order_relaxed), std::memory_order_relaxed);
      offset_ = other.offset_;
      size_ = other.size_;
      other.head_.store(0, std::memory_order_relaxed);
      other.offset_ = other.size_ = 0;
    }
    return *this;
  }
  ZEQUnicodeString& operator=(const char* utf8);

  /// Length in UTF-16 code units.
  int GetLengthInChar() const { return static_cast<int>(size_); }
  bool IsEmpty() const { return size_ == 0; }

  /// The narrow (UTF-8) view, valid until the string changes or goes.
  /// Its buffer is made on the first call only, so that the many strings
  /// that are never narrowed carry nothing for it; later calls only read
  /// it, so threads may share a const string and its view.
  const char* ConvertToChar() const;
  /// The narrow form as a ZEQString.
  ZEQString ConvertToString() const;

  ZEQUnicodeString& Append(const ZEQUnicodeString& other);
  ZEQUnicodeString& operator+=(const ZEQUnicodeString& other) { return Append(other); }
  friend ZEQUnicodeString operator+(const ZEQUnicodeString& a, const ZEQUnicodeString& b);
  friend ZEQUnicodeString operator+(const ZEQUnicodeString& a, const char* b);

  // Lengths first, then the units in place: names are short, and a call
  // to compare a dozen bytes costs more than the compare.
  friend bool operator==(const ZEQUnicodeString& a, const ZEQUnicodeString& b) {
    if (a.size_ != b.size_)
      return false;
    if (a.size_ == 0)
      return true;
    const Block* x = a.GetBlock();
    const Block* y = b.GetBlock();
    // Copies share their units: a save that reads back what it holds
    // compares each long text with itself.
    if (x == y && a.offset_ == b.offset_)
      return true;
    if (x->IsLatin1() != y->IsLatin1())
      return a.View() == b.View();
    if (x->IsLatin1())
      return EqualUnits(x->Latin1() + a.offset_, y->Latin1() + b.offset_, a.size_);
    return EqualUnits(x->Utf16() + a.offset_, y->Utf16() + b.offset_, a.size_);
  }
  friend bool operator!=(const ZEQUnicodeString& a, const ZEQUnicodeString& b) { return !(a == b); }
  /// Equality with a UTF-8 text. An ASCII literal is measured and checked
  /// where the call is compiled and compared in place, its length first.
  friend bool operator==(const ZEQUnicodeString& a, const char* b) {
    if (!b)
      return a.size_ == 0;
    const std::size_t length = __builtin_strlen(b);
    if (!zeq_utf::IsAsciiText(b, length))
      return a.EqualsConverted(b);
    if (a.size_ != length)
      return false;
    if (length == 0)
      return true;
    // Compared unit by unit in place, which for a literal beats a call.
    const auto* ascii = reinterpret_cast<const unsigned char*>(b);
    const Block* block = a.GetBlock();
    if (block->IsLatin1())
      return EqualUnits(block->Latin1() + a.offset_, ascii, length);
    return EqualUnits(block->Utf16() + a.offset_, ascii, length);
  }
  friend bool operator<(const ZEQUnicodeString& a, const ZEQUnicodeString& b) {
    return a.View() < b.View();
  }

  /// Position of the first occurrence of `pattern` at or after `start`, or
  /// -1. An empty pattern is found at `start` when it lies within the text.
  int FindPosition(const ZEQUnicodeString& pattern, int start = 0) const;
  /// The same with a UTF-8 pattern, compared in place when it is ASCII. The
  /// pattern's length is taken where the call is compiled, so for a literal
  /// it costs nothing, and a pattern longer than the text is answered at once.
  int FindPosition(const char* pattern, int start = 0) const {
    if (!pattern)
      return -1;
    const std::size_t length = __builtin_strlen(pattern);
    if (!zeq_utf::IsAsciiText(pattern, length))
      return FindPosition(ZEQUnicodeString(pattern), start);
    // Answered here, without a call: most patterns are longer than most names.
    if (start >= 0 && static_cast<std::size_t>(start) <= size_ && length > size_ - start)
      return -1;
    return FindAscii(pattern, length, start);
  }

  /// Search modes of SearchSubString.
  enum SearchMode { SearchForward = 1, SearchBackward = 2 };
  /// FindPosition forward (mode 1) or the last occurrence starting at or
  /// before `start` counted from the end (mode 2); -1 when absent or for an
  /// unknown mode.
  int SearchSubString(const ZEQUnicodeString& pattern, int start = 0,
                      int mode = SearchForward) const;

  /// Replaces the text with `number` formatted by `format`, which must hold
  /// exactly one "%d" (or "%i") and otherwise plain text ("%%" for a percent
  /// sign). Returns 1, or 0 with the text unchanged for any other format.
  int BuildFromNum(int number, const char* format = "%d");

  /// The one lasting copy of `text`, shared by every caller that interns the
  /// same text: its units are made once and never freed, so that copying
  /// and dropping it cost no atomic operation. For the few texts a process
  /// holds all its life and hands out often (the names of types).
  static ZEQUnicodeString Interned(const ZEQUnicodeString& text);

  /// The `length` units from `begin` (both clipped to the text), sharing
  /// this string's units.
  ZEQUnicodeString Substring(std::size_t begin, std::size_t length) const;

  /// The units, in the form they are held; valid until the string changes
  /// or goes.
  ZEQUnicodeView View() const {
    const Block* block = GetBlock();
    if (!block)
      return ZEQUnicodeView();
    return block->IsLatin1() ? ZEQUnicodeView::Latin1(block->Latin1() + offset_, size_)
                             : ZEQUnicodeView(block->Utf16() + offset_, size_);
  }
  /// A copy of the units as UTF-16.
  std::u16string Units() const { return View().ToUtf16(); }

  // References in batches, for the splitters and lists that make and drop
  // many strings sharing one text's units: a locked operation for a batch
  // where each string would cost one.

  /// Takes `count` references on the units `text` holds (none for the
  /// empty text), each to be handed to a part (SubstringHeld) or given back
  /// (DropShared).
  static void HoldShared(const ZEQUnicodeString& text, std::uint32_t count) {
    Block* block = text.GetBlock();
    if (count && block && block->references.load(std::memory_order_relaxed) != Lasting)
      block->references.fetch_add(count, std::memory_order_relaxed);
  }
  /// Gives back `count` references taken with HoldShared on `text`'s units.
  static void DropShared(const ZEQUnicodeString& text, std::uint32_t count) noexcept {
    DropMany(text.GetBlock(), count);
  }
  /// The `length` units from `begin`, 0 < length <= GetLengthInChar() -
  /// begin, as Substring gives them, but taking over one reference the
  /// caller holds (HoldShared) in place of a new one.
  ZEQUnicodeString SubstringHeld(std::size_t begin, std::size_t length) const noexcept {
    ZEQUnicodeString part;
    part.head_.store(Bits(GetBlock()), std::memory_order_relaxed);
    // Offset and length in one write: a move reads them as one, and could
    // not be handed two narrower writes without waiting for both to land.
    struct {
      std::uint32_t offset, size;
    } const place = {offset_ + static_cast<std::uint32_t>(begin),
                     static_cast<std::uint32_t>(length)};
    static_assert(offsetof(ZEQUnicodeString, size_) ==
                  offsetof(ZEQUnicodeString, offset_) + sizeof(std::uint32_t));
    std::memcpy(&part.offset_, &place, sizeof place);
    return part;
  }
  /// Empties the `count` strings at `strings`, giving back the references
  /// of each run of neighbours that share units in one operation.
  static void ReleaseAll(ZEQUnicodeString* strings, std::size_t count) noexcept;
  /// How many strings (and batches held) share `text`'s units; 0 for the
  /// empty text. For tests and diagnostics: it may change at once.
  static std::uint32_t ShareCount(const ZEQUnicodeString& text) {
    const Block* block = text.GetBlock();
    return block ? block->references.load(std::memory_order_relaxed) : 0;
  }

  class Borrowed;

private:
  // Holds one reference for each of its entries, but a string only for each
  // run of entries sharing units.
  friend class ZEQListValZEQUnicodeString;

  /// Shared units: a reference count and a capacity, then the units, a byte
  /// each or UTF-16 as the capacity's top bit tells.
  struct Block {
    std::atomic<std::uint32_t> references;
    std::uint32_t capacity;
    static constexpr std::uint32_t Latin1Form = 0x80000000u;
    bool IsLatin1() const { return capacity & Latin1Form; }
    std::size_t Room() const { return capacity & ~Latin1Form; }
    unsigned char* Latin1() { return reinterpret_cast<unsigned char*>(this + 1); }
    const unsigned char* Latin1() const { return reinterpret_cast<const unsigned char*>(this + 1); }
    char16_t* Utf16() { return reinterpret_cast<char16_t*>(this + 1); }
    const char16_t* Utf16() const { return reinterpret_cast<const char16_t*>(this + 1); }
  };
  /// A narrow view, made on demand: its capacity in bytes, the block of the
  /// string it was made for, then the text and a NUL.
  struct Narrow {
    std::size_t capacity;
    Block* block;
    char* Text() { return reinterpret_cast<char*>(this + 1); }
  };
  /// A narrow view with room for `capacity` bytes; short ones come from a
  /// few the thread keeps.
  static Narrow* NewNarrow(std::size_t capacity);
  static void FreeNarrow(Narrow* narrow) noexcept;
  /// The count of an interned block, which never changes: far above any
  /// count of shared copies, and never 1, so the block is never written.
  static constexpr std::uint32_t Lasting = 0xC0000000u;
  static void Hold(Block* block) {
    if (block && block->references.load(std::memory_order_relaxed) != Lasting)
      block->references.fetch_add(1, std::memory_order_relaxed);
  }
  static void Drop(Block* block) {
    if (!block)
      return;
    const std::uint32_t references = block->references.load(std::memory_order_acquire);
    if (references == Lasting)
      return;
    if (references == 1 || block->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
      Free(block);
  }
  static void DropMany(Block* block, std::uint32_t count) noexcept {
    if (!block || count == 0)
      return;
    const std::uint32_t references = block->references.load(std::memory_order_acquire);
    if (references == Lasting)
      return;
    if (references == count ||
        block->references.fetch_sub(count, std::memory_order_acq_rel) == count)
      Free(block);
  }
  static Block* Allocate(std::size_t capacity, bool latin1);
  static void Free(Block* block);

  /// The head holds the block, or once the string is narrowed (its low bit
  /// set) the narrow view, which holds the block.
  static constexpr std::uintptr_t Narrowed = 1;
  static std::uintptr_t Bits(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
  }
  Block* GetBlock() const {
    const std::uintptr_t head = head_.load(std::memory_order_acquire);
    if (head & Narrowed)
      return reinterpret_cast<Narrow*>(head & ~Narrowed)->block;
    return reinterpret_cast<Block*>(head);
  }
  /// Lets the block and the narrow view go. Most strings are never
  /// narrowed: a load finds that out, where an exchange would cost every
  /// string that goes a locked operation.
  void Release() noexcept {
    const std::uintptr_t head = head_.load(std::memory_order_relaxed);
    if (head & Narrowed)
      ReleaseNarrow();
    else
      Drop(reinterpret_cast<Block*>(head));
  }
  void ReleaseNarrow() noexcept;
  /// The block, with the narrow view let go: for a string about to change.
  Block* Own();
  /// Makes this string `size` units of a new block with room for
  /// `capacity` in the form given; the units are left for the caller to write.
  Block* Reset(std::size_t size, std::size_t capacity, bool latin1);
  void Assign(ZEQUnicodeView units);
  void AssignUtf8(const char* utf8, std::size_t size);

  /// Whether the `length` units at `a` and `b` are the same; either side
  /// may be bytes (a byte form, or an ASCII literal) or UTF-16.
  template <class A, class B> static bool EqualUnits(const A* a, const B* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
      if (a[i] != b[i])
        return false;
    return true;
  }
  /// FindPosition of `length` ASCII bytes at `pattern`.
  int FindAscii(const char* pattern, std::size_t length, int start) const;
  bool EqualsConverted(const char* utf8) const;

  mutable std::atomic<std::uintptr_t> head_{0}; // 0 for the empty text
  std::uint32_t offset_ = 0;
  std::uint32_t size_ = 0;
};

/// Units another string holds, seen without a reference of its own: what a
/// list that counts its entries' references hands out for an entry. It is
/// read only, a copy of it is a string of its own, and it must not outlive
/// the string it was taken from.
class ZEQUnicodeString::Borrowed : public ZEQUnicodeString {
public:
  Borrowed(const ZEQUnicodeString& owner, std::uint32_t offset, std::uint32_t size) noexcept {
    head_.store(Bits(owner.GetBlock()), std::memory_order_relaxed);
    offset_ = offset;
    size_ = size;
  }
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  // Its narrow view is its own; the units are the owner's.
  ~Borrowed() {
    const std::uintptr_t head = head_.load(std::memory_order_relaxed);
    if (head & Narrowed)
      FreeNarrow(reinterpret_cast<Narrow*>(head & ~Narrowed));
    head_.store(0, std::memory_order_relaxed);
  }
};

/// Helpers of the conversion, shared with the host's readers of outside text.
namespace zeq_utf {
/// Decodes UTF-8 as the class documents; `replaced` counts the U+FFFD made.
std::u16string DecodeUtf8(const char* data, std::size_t size, std::size_t* replaced = nullptr);
std::string EncodeUtf8(ZEQUnicodeView units);
/// The most bytes `units` UTF-16 units encode to: three a unit (a pair
/// makes four, a unit of a byte at most two).
constexpr std::size_t MaxUtf8Bytes(std::size_t units) {
  return 3 * units;
}
/// Encodes `units` into `out`, which has room for MaxUtf8Bytes of them;
/// returns the bytes written.
std::size_t EncodeUtf8Into(ZEQUnicodeView units, char* out);
/// Decodes `size` bytes at `data` into `out`, which has room for `size`
/// units (never fewer bytes than units); returns the units written.
std::size_t DecodeUtf8Into(const char* data, std::size_t size, char16_t* out,
                           std::size_t* replaced = nullptr);
/// True when `size` bytes of UTF-8 at `data` decode to `units`; nothing is
/// allocated, however long the text.
bool EqualsUtf8(ZEQUnicodeView units, const char* data, std::size_t size);
/// True when `data` is well-formed UTF-8.
bool IsValidUtf8(const char* data, std::size_t size);
} // namespace zeq_utf

#endif
