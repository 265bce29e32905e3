// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_LIST_VAL_UNICODE_STRING_H
#define ZEQ_LIST_VAL_UNICODE_STRING_H

#include "ZEQUnicodeString.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/// A list of strings held by value, indexed from 1.
///
/// The pieces of a split text lie side by side and share its units, so the
/// list keeps a run of neighbours sharing units as one string and, for each
/// entry, only where it lies in the units (its offset, and its length in a
/// byte unless it is longer): a history of a million entries costs 5 bytes
/// an entry, not a string's 16. Each entry still holds a
/// reference of its own, so the units live as long as any entry does, and a
/// run lets them go in one locked operation.
///
/// An entry is handed out as a view of the run's units that counts nothing;
/// it is valid until the list changes or goes, as a reference into the list
/// would be, and a copy of it is a string of its own.
class ZEQListValZEQUnicodeString {
public:
  /// Entry `i` of a list, which may be given a new value.
  class Entry : public ZEQUnicodeString::Borrowed {
  public:
    Entry(ZEQListValZEQUnicodeString& list, int i)
        : Borrowed(list.RunOf(i).owner, list.offsets_[Slot(i)], list.SizeAt(Slot(i))), list_(list),
          i_(i) {}
    const Entry& operator=(const ZEQUnicodeString& value) const {
      list_.Set(i_, value);
      return *this;
    }
    const Entry& operator=(const char* utf8) const { return *this = ZEQUnicodeString(utf8); }

  private:
    ZEQListValZEQUnicodeString& list_;
    int i_;
  };

  ZEQListValZEQUnicodeString() = default;
  ZEQListValZEQUnicodeString(const ZEQListValZEQUnicodeString& other)
      : offsets_(other.offsets_), sizes_(other.sizes_), longSizes_(other.longSizes_),
        runs_(other.runs_) {
    for (std::size_t r = 0; r < runs_.size(); ++r)
      ZEQUnicodeString::HoldShared(runs_[r].owner, static_cast<std::uint32_t>(Length(r) - 1));
  }
  ZEQListValZEQUnicodeString(ZEQListValZEQUnicodeString&& other) noexcept
      : offsets_(std::move(other.offsets_)), sizes_(std::move(other.sizes_)),
        longSizes_(std::move(other.longSizes_)), runs_(std::move(other.runs_)) {
    other.Clear();
  }
  ZEQListValZEQUnicodeString& operator=(const ZEQListValZEQUnicodeString& other) {
    if (this != &other) {
      ZEQListValZEQUnicodeString copy(other);
      RemoveAll();
      *this = std::move(copy);
    }
    return *this;
  }
  ZEQListValZEQUnicodeString& operator=(ZEQListValZEQUnicodeString&& other) noexcept {
    if (this != &other) {
      RemoveAll();
      offsets_ = std::move(other.offsets_);
      sizes_ = std::move(other.sizes_);
      longSizes_ = std::move(other.longSizes_);
      runs_ = std::move(other.runs_);
      other.Clear();
    }
    return *this;
  }
  ~ZEQListValZEQUnicodeString() { RemoveAll(); }

  void Append(const ZEQUnicodeString& value) { Append(ZEQUnicodeString(value)); }
  /// Takes over the reference `value` holds: a piece of the text the last
  /// entry shares costs no locked operation.
  void Append(ZEQUnicodeString&& value) {
    const std::size_t slot = offsets_.size();
    const bool shared = !runs_.empty() && runs_.back().owner.GetBlock() == value.GetBlock();
    try {
      if (value.size_ >= LongSize)
        longSizes_.push_back({static_cast<std::uint32_t>(slot), value.size_});
      sizes_.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(value.size_, LongSize)));
      offsets_.push_back(value.offset_);
      if (!shared)
        runs_.push_back({slot, std::move(value)});
    } catch (...) {
      Truncate(slot);
      throw;
    }
    if (shared)
      Forget(value);
  }
  int Size() const { return static_cast<int>(offsets_.size()); }
  /// Entry `i`, 1 <= i <= Size(); other indexes are a programming error.
  const Entry operator[](int i) { return Entry(*this, i); }
  const ZEQUnicodeString::Borrowed operator[](int i) const {
    return ZEQUnicodeString::Borrowed(RunOf(i).owner, offsets_[Slot(i)], SizeAt(Slot(i)));
  }
  void RemoveAll() noexcept {
    for (std::size_t r = 0; r < runs_.size(); ++r)
      ZEQUnicodeString::DropShared(runs_[r].owner, static_cast<std::uint32_t>(Length(r) - 1));
    Clear();
  }
  void Reserve(int n) {
    offsets_.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
    sizes_.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
  }

private:
  /// The byte of an entry this long or longer, whose length is kept beside.
  static constexpr std::uint32_t LongSize = 0xFF;
  struct LongEntry {
    std::uint32_t slot, size;
  };
  /// Entries from `first` on share the units of `owner`, which holds the
  /// reference of the first of them; the others' are counted on its units.
  struct Run {
    std::size_t first;
    ZEQUnicodeString owner;
  };

  static std::size_t Slot(int i) {
    assert(i >= 1);
    return static_cast<std::size_t>(i - 1);
  }
  std::size_t RunIndex(int i) const {
    assert(i >= 1 && i <= Size());
    if (runs_.size() == 1)
      return 0;
    const std::size_t slot = Slot(i);
    auto after = std::upper_bound(runs_.begin(), runs_.end(), slot,
                                  [](std::size_t s, const Run& run) { return s < run.first; });
    return static_cast<std::size_t>(after - runs_.begin()) - 1;
  }
  const Run& RunOf(int i) const { return runs_[RunIndex(i)]; }
  /// The entries of run `r`.
  std::size_t Length(std::size_t r) const {
    return (r + 1 < runs_.size() ? runs_[r + 1].first : offsets_.size()) - runs_[r].first;
  }
  std::uint32_t SizeAt(std::size_t slot) const {
    const std::uint8_t size = sizes_[slot];
    return size != LongSize ? size : LongAt(slot)->size;
  }
  std::vector<LongEntry>::const_iterator LongAt(std::size_t slot) const {
    return std::lower_bound(longSizes_.begin(), longSizes_.end(), slot,
                            [](const LongEntry& entry, std::size_t s) { return entry.slot < s; });
  }
  void Clear() noexcept {
    offsets_.clear();
    sizes_.clear();
    longSizes_.clear();
    runs_.clear();
  }
  /// Drops what an append that failed left from slot `slot` on.
  void Truncate(std::size_t slot) noexcept {
    if (offsets_.size() > slot)
      offsets_.resize(slot);
    if (sizes_.size() > slot)
      sizes_.resize(slot);
    if (!longSizes_.empty() && longSizes_.back().slot == slot)
      longSizes_.pop_back();
  }
  /// Makes the place of slot `slot` `value`'s, its length kept as Append keeps it.
  void Place(std::size_t slot, const ZEQUnicodeString& value) {
    auto at = longSizes_.begin() + (LongAt(slot) - longSizes_.cbegin());
    const bool wasLong = at != longSizes_.end() && at->slot == slot;
    if (value.size_ >= LongSize) {
      if (wasLong)
        at->size = value.size_;
      else
        longSizes_.insert(at, {static_cast<std::uint32_t>(slot), value.size_});
    } else if (wasLong) {
      longSizes_.erase(at);
    }
    sizes_[slot] = static_cast<std::uint8_t>(std::min<std::uint32_t>(value.size_, LongSize));
    offsets_[slot] = value.offset_;
  }
  /// Empties `value`, whose reference the list now counts.
  static void Forget(ZEQUnicodeString& value) noexcept {
    const std::uintptr_t head = value.head_.load(std::memory_order_relaxed);
    if (head & ZEQUnicodeString::Narrowed)
      ZEQUnicodeString::FreeNarrow(
          reinterpret_cast<ZEQUnicodeString::Narrow*>(head & ~ZEQUnicodeString::Narrowed));
    value.head_.store(0, std::memory_order_relaxed);
    value.offset_ = value.size_ = 0;
  }
  /// Starts a run at entry slot `slot` (within the list), taking the
  /// entry's reference from the run it was in.
  void Split(std::size_t slot) {
    const int i = static_cast<int>(slot) + 1;
    const std::size_t r = RunIndex(i);
    if (runs_[r].first == slot)
      return;
    ZEQUnicodeString owner = (*static_cast<const ZEQListValZEQUnicodeString*>(this))[i];
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(r) + 1, {slot, std::move(owner)});
    ZEQUnicodeString::DropShared(runs_[r].owner, 1);
  }
  void Set(int i, const ZEQUnicodeString& value) {
    assert(i >= 1 && i <= Size());
    const std::size_t slot = Slot(i);
    ZEQUnicodeString kept(value); // `value` may be an entry of this list
    Split(slot);
    if (slot + 1 < offsets_.size())
      Split(slot + 1);
    const std::size_t r = RunIndex(i);
    Place(slot, kept);
    runs_[r].owner = std::move(kept);
  }

  std::vector<std::uint32_t> offsets_;
  std::vector<std::uint8_t> sizes_;
  std::vector<LongEntry> longSizes_; // by slot
  std::vector<Run> runs_;
};

#endif
