// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_RAW_COLL_PV_H
#define ZEQ_RAW_COLL_PV_H

#include <cassert>
#include <vector>

/// A collection of untyped pointers, indexed from 1. It never owns what the
/// pointers point to; typed lists built on it say who does.
class ZEQRawCollPV {
public:
  /// `initialSize` slots are reserved, not filled.
  explicit ZEQRawCollPV(int initialSize = 0);

  int Size() const { return static_cast<int>(slots_.size()); }
  void Append(void* p) { slots_.push_back(p); }
  /// Makes room for `count` more pointers, so that appending them moves none.
  void Reserve(int count) {
    if (count > 0)
      slots_.reserve(slots_.size() + static_cast<std::size_t>(count));
  }
  /// Slot `i`, 1 <= i <= Size(); other indexes are a programming error.
  void*& operator[](int i) {
    assert(i >= 1 && i <= Size());
    return slots_[static_cast<std::size_t>(i - 1)];
  }
  void* operator[](int i) const {
    assert(i >= 1 && i <= Size());
    return slots_[static_cast<std::size_t>(i - 1)];
  }
  /// Empties the collection. `memoryHandling` 1 also gives back the slots'
  /// storage; 0 keeps it for reuse. The pointers themselves are untouched.
  void RemoveAll(int memoryHandling = 1);

private:
  std::vector<void*> slots_;
};

#endif
