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
/// entry, only where it lies in the units: a history of a million entries
/// costs 8 bytes an entry, not a string's 16. Each entry still holds a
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
        : Borrowed(list.RunOf(i).owner, list.places_[Slot(i)].offset, list.places_[Slot(i)].size),
          list_(list), i_(i) {}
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
      : places_(other.places_), runs_(other.runs_) {
    for (std::size_t r = 0; r < runs_.size(); ++r)
      ZEQUnicodeString::HoldShared(runs_[r].owner, static_cast<std::uint32_t>(Length(r) - 1));
  }
  ZEQListValZEQUnicodeString(ZEQListValZEQUnicodeString&& other) noexcept
      : places_(std::move(other.places_)), runs_(std::move(other.runs_)) {
    other.places_.clear();
    other.runs_.clear();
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
      places_ = std::move(other.places_);
      runs_ = std::move(other.runs_);
      other.places_.clear();
      other.runs_.clear();
    }
    return *this;
  }
  ~ZEQListValZEQUnicodeString() { RemoveAll(); }

  void Append(const ZEQUnicodeString& value) { Append(ZEQUnicodeString(value)); }
  /// Takes over the reference `value` holds: a piece of the text the last
  /// entry shares costs no locked operation.
  void Append(ZEQUnicodeString&& value) {
    places_.push_back({value.offset_, value.size_});
    if (!runs_.empty() && runs_.back().owner.GetBlock() == value.GetBlock()) {
      Forget(value);
      return;
    }
    try {
      runs_.push_back({places_.size() - 1, std::move(value)});
    } catch (...) {
      places_.pop_back();
      throw;
    }
  }
  int Size() const { return static_cast<int>(places_.size()); }
  /// Entry `i`, 1 <= i <= Size(); other indexes are a programming error.
  const Entry operator[](int i) { return Entry(*this, i); }
  const ZEQUnicodeString::Borrowed operator[](int i) const {
    return ZEQUnicodeString::Borrowed(RunOf(i).owner, places_[Slot(i)].offset,
                                      places_[Slot(i)].size);
  }
  void RemoveAll() noexcept {
    for (std::size_t r = 0; r < runs_.size(); ++r)
      ZEQUnicodeString::DropShared(runs_[r].owner, static_cast<std::uint32_t>(Length(r) - 1));
    runs_.clear();
    places_.clear();
  }
  void Reserve(int n) { places_.reserve(n > 0 ? static_cast<std::size_t>(n) : 0); }

private:
  /// Where an entry lies in its run's units.
  struct Place {
    std::uint32_t offset, size;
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
    return (r + 1 < runs_.size() ? runs_[r + 1].first : places_.size()) - runs_[r].first;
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
    if (slot + 1 < places_.size())
      Split(slot + 1);
    const std::size_t r = RunIndex(i);
    places_[slot] = {kept.offset_, kept.size_};
    runs_[r].owner = std::move(kept);
  }

  std::vector<Place> places_;
  std::vector<Run> runs_;
};

#endif
