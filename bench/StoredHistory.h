// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_BENCH_STORED_HISTORY_H
#define ZEQ_BENCH_STORED_HISTORY_H

#include <string>
#include <string_view>
#include <vector>

/// The least a program can do to show a stored history: the five values
/// read from the store file in one statement, each split into its list of
/// entries in place. The floors of the large-history start rows use it.
class StoredHistory {
public:
  /// Reads the five keys from the SQLite file `path`; false, with `why`
  /// set, when it cannot be opened or read.
  bool Read(const std::string& path, std::string& why);
  /// The entries of each key, in the order stored: names, types, UUIDs,
  /// context names, context UUIDs. Valid while this object lives.
  const std::vector<std::string_view>& Names() const { return lists_[0]; }
  const std::vector<std::string_view>& Types() const { return lists_[1]; }
  /// Entries in all five lists.
  std::size_t Entries() const;

private:
  std::string texts_[5];
  std::vector<std::string_view> lists_[5];
};

#endif
