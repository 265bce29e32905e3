#ifndef ZEQ_PREFERENCE_STORAGE_H
#define ZEQ_PREFERENCE_STORAGE_H

#include "ZEQUnicodeString.h"

#include <map>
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

using ZEQPreferenceValues = std::map<std::string, ZEQPreferenceValue>;

/// Where a preference repository keeps its values between sessions. The
/// repository reads everything once and then works in memory; a storage only
/// loads and saves.
class ZEQPreferenceStorage {
public:
  virtual ~ZEQPreferenceStorage() = default;
  /// Fills `values` with what is stored. False when the storage could not be
  /// read; the repository then starts empty.
  virtual bool Load(ZEQPreferenceValues& values) = 0;
  /// Writes `changed` (the keys changed since the last successful save, with
  /// their values) all together. False when nothing could be written; the
  /// repository then keeps them as changed and tries again at the next save.
  virtual bool Save(const ZEQPreferenceValues& changed) = 0;
};

#endif
