#ifndef ZEQ_SYS_PREFERENCE_REPOSITORY_H
#define ZEQ_SYS_PREFERENCE_REPOSITORY_H

#include "ZEQPreferenceStorage.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

/// A per-user preference repository: named keys holding texts or integer
/// arrays. Operations answer 1 for done and 0 otherwise. Values live in
/// memory from the first look-up on; SaveRepository hands the changed keys to
/// the repository's storage.
class ZEQSysPreferenceRepository {
public:
  using StorageFactory =
      std::function<std::unique_ptr<ZEQPreferenceStorage>(const std::string& name)>;

  /// The repository `name`, created on the first look-up; null when it is
  /// made unavailable or when `name` is not a plain file name (empty, ".",
  /// "..", holding a path separator or a control character, or too long).
  static ZEQSysPreferenceRepository* GetPreferenceRepository(const char* name);

  /// Reads a text; 0 when the key is unknown, holds integers, or reads are refused.
  int ReadPreference(const char* key, ZEQUnicodeString* value);
  /// Writes a text; 0 when refused or an argument is null.
  int WritePreference(const char* key, const ZEQUnicodeString* value);
  /// Reads `count` integers; 0 when the key is unknown, holds a text or
  /// another count, or reads are refused.
  int ReadPreference(const char* key, int* values, int count);
  /// Writes `count` (>= 1) integers; 0 when refused.
  int WritePreference(const char* key, const int* values, int count);
  /// Saves the changed keys; 1 when saved or nothing was to save, 0 when the
  /// storage failed (the changes are kept for the next save).
  int SaveRepository(void* reserved = nullptr);

  const std::string& GetName() const { return name_; }
  /// Every key, in byte order.
  std::vector<std::string> GetKeys() const;
  /// The value of `key`, or null.
  const ZEQPreferenceValue* Find(const std::string& key) const;
  /// How many keys changed since the last successful save.
  std::size_t PendingChanges() const { return changed_.size(); }

  // Host side.
  /// The storage that repositories created from now on use; an empty factory
  /// keeps values in memory only.
  static void SetStorageFactory(StorageFactory factory);
  /// Makes the repository `name` available or not (it is by default).
  static void SetAvailable(const std::string& name, bool available);
  /// Every repository refuses reads and/or writes while set.
  static void SetRefusals(bool refuseReads, bool refuseWrites);
  /// True when `name` may name a repository.
  static bool IsValidName(const char* name);
  /// Forgets every repository and control; values not saved are lost.
  static void ResetAll();

private:
  ZEQSysPreferenceRepository(std::string name, std::unique_ptr<ZEQPreferenceStorage> storage);
  void Store(const char* key, ZEQPreferenceValue value);

  std::string name_;
  std::unique_ptr<ZEQPreferenceStorage> storage_;
  ZEQPreferenceValues values_;
  std::set<std::string> changed_;
};

#endif
