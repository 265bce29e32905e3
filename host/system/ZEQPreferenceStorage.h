// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_PREFERENCE_STORAGE_H
#define ZEQ_PREFERENCE_STORAGE_H

#include "ZEQUnicodeString.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

/// One stored preference value: a text or an array of integers.
struct ZEQPreferenceValue {
  enum Kind { Text, Integers };
  Kind kind = Text;
  ZEQUnicodeString text;
  std::vector<int> integers;

  static ZEQPreferenceValue OfText(const ZEQUnicodeString& t) { return {Text, t, {}}; }
  static ZEQPreferenceValue OfIntegers(std::vector<int> v) { return {Integers, {}, std::move(v)}; }
};

/// By key; looked up by any text (std::less<>), so that a key given as a C
/// string is found without building a string for it.
using ZEQPreferenceValues = std::map<std::string, ZEQPreferenceValue, std::less<>>;

/// Where a preference repository keeps its values between sessions, possibly
/// shared with other processes. The repository reads everything once and then
/// works in memory; every write goes through Apply, so that a change computed
/// from stored values is computed from what is stored at the moment of writing.
class ZEQPreferenceStorage {
public:
  /// Edits `values` (every value stored at that moment) and adds the keys it
  /// changed to `changed`.
  using Change = std::function<void(ZEQPreferenceValues& values, std::set<std::string>& changed)>;

  virtual ~ZEQPreferenceStorage() = default;
  /// Fills `values` with what is stored; what it held before may serve to
  /// share texts equal to the stored ones. False when the storage could not be
  /// read (`Failure` says why); the repository then starts empty.
  virtual bool Load(ZEQPreferenceValues& values) = 0;
  /// Load again, for a process that reads what others keep writing: a
  /// storage may read without its write lock where nothing is to be
  /// decided. By default, Load.
  virtual bool Reload(ZEQPreferenceValues& values) { return Load(values); }
  /// Under the storage's write lock, and in one transaction: reads what is
  /// stored into `values`, runs `change` on it and writes the keys it changed.
  /// True when committed; `values` then holds what is stored (what it held
  /// before may serve, as for Load). False when the storage could not be read
  /// or written: nothing was written.
  virtual bool Apply(const Change& change, ZEQPreferenceValues& values) = 0;
  /// Where the values are and why the last Load or Apply failed, for a
  /// message ("FILE: REASON"); empty when nothing failed.
  virtual std::string Failure() const { return std::string(); }
  /// Whether Load and Apply wait a while for another process that holds the
  /// storage (they do unless told not to); without, they fail at once.
  virtual void SetWaiting(bool waiting) { (void)waiting; }
};

#endif
