// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_LIST_VAL_UNICODE_STRING_H
#define ZEQ_LIST_VAL_UNICODE_STRING_H

#include "ZEQUnicodeString.h"

#include <cassert>
#include <utility>
#include <vector>

/// A list of strings held by value, indexed from 1.
///
/// The pieces of a split text lie side by side and share its units, so the
/// list lets them go a run at a time: one locked operation for each run of
/// neighbours sharing units, not one for each string.
class ZEQListValZEQUnicodeString {
public:
  ZEQListValZEQUnicodeString() = default;
  ZEQListValZEQUnicodeString(const ZEQListValZEQUnicodeString&) = default;
  ZEQListValZEQUnicodeString(ZEQListValZEQUnicodeString&& other) noexcept
      : items_(std::move(other.items_)) {}
  ZEQListValZEQUnicodeString& operator=(const ZEQListValZEQUnicodeString& other) {
    if (this != &other) {
      RemoveAll();
      items_ = other.items_;
    }
    return *this;
  }
  ZEQListValZEQUnicodeString& operator=(ZEQListValZEQUnicodeString&& other) noexcept {
    if (this != &other) {
      RemoveAll();
      items_ = std::move(other.items_);
    }
    return *this;
  }
  ~ZEQListValZEQUnicodeString() { RemoveAll(); }

  void Append(const ZEQUnicodeString& value) { items_.push_back(value); }
  void Append(ZEQUnicodeString&& value) { items_.push_back(std::move(value)); }
  int Size() const { return static_cast<int>(items_.size()); }
  /// Entry `i`, 1 <= i <= Size(); other indexes are a programming error.
  ZEQUnicodeString& operator[](int i) {
    assert(i >= 1 && i <= Size());
    return items_[static_cast<std::size_t>(i - 1)];
  }
  const ZEQUnicodeString& operator[](int i) const {
    assert(i >= 1 && i <= Size());
    return items_[static_cast<std::size_t>(i - 1)];
  }
  void RemoveAll() noexcept {
    ZEQUnicodeString::ReleaseAll(items_.data(), items_.size());
    items_.clear();
  }
  void Reserve(int n) { items_.reserve(n > 0 ? static_cast<std::size_t>(n) : 0); }

private:
  std::vector<ZEQUnicodeString> items_;
};

#endif
