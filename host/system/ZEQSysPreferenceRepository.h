// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_SYS_PREFERENCE_REPOSITORY_H
#define ZEQ_SYS_PREFERENCE_REPOSITORY_H

#include "ZEQPreferenceStorage.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

/// A per-user preference repository: named keys holding texts or integer
/// arrays. Operations answer 1 for done and 0 otherwise. Values live in
/// memory from the first look-up on. The session's changes are kept, in the
/// order they were made, until a save hands them to the storage: plain writes
/// replace their key's value whatever is stored (the last writer wins), and
/// updates run again against what is stored at the moment of the save, so
/// that processes sharing the storage lose none of each other's changes.
class ZEQSysPreferenceRepository {
public:
  using StorageFactory =
      std::function<std::unique_ptr<ZEQPreferenceStorage>(const std::string& name)>;
  /// A change that reads values and writes what it computes from them,
  /// through this repository's Read and Write operations.
  using Update = std::function<void(ZEQSysPreferenceRepository& repository)>;

  /// A text longer than this many bytes (as UTF-8) is refused by
  /// WritePreference and left out when stored. It only refuses absurd input:
  /// a history of a million entries in the five keys the impact command
  /// writes takes at most about 37 MiB in a key.
  static constexpr std::size_t MaxTextBytes = 64u << 20;
  /// Whether `text` takes at most `limit` bytes as UTF-8.
  static bool FitsTextLimit(const ZEQUnicodeString& text, std::size_t limit = MaxTextBytes);

  /// The repository `name`, created on the first look-up; null when it is
  /// made unavailable or when `name` is not a plain file name (empty, ".",
  /// "..", holding a path separator or a control character, or too long).
  static ZEQSysPreferenceRepository* GetPreferenceRepository(const char* name);

  /// Reads a text; 0 when the key is unknown, holds integers, or reads are refused.
  int ReadPreference(const char* key, ZEQUnicodeString* value);
  /// Writes a text; 0 when refused, an argument is null or the text is longer
  /// than MaxTextBytes.
  int WritePreference(const char* key, const ZEQUnicodeString* value);
  /// Reads `count` integers; 0 when the key is unknown, holds a text or
  /// another count, or reads are refused.
  int ReadPreference(const char* key, int* values, int count);
  /// Writes `count` (>= 1) integers; 0 when refused.
  int WritePreference(const char* key, const int* values, int count);
  /// Saves the changed keys; 1 when saved or nothing was to save, 0 when the
  /// storage failed (the changes are kept for the next save).
  int SaveRepository(void* reserved = nullptr);
  /// Runs `update` against the values stored at this moment, under the
  /// storage's write lock, and saves what it wrote together with every change
  /// not yet saved, in one transaction; the repository then holds what was
  /// committed. When the storage fails, `update` runs on the values in memory
  /// and is kept, to run again against what is stored at the next save.
  /// 1 when saved, 0 when kept.
  int UpdatePreferences(const Update& update);
  /// Reads again what is stored, as another process may have committed to
  /// it, and takes it in: every key but the own keys (SetOwnKeys) becomes
  /// its stored value with this session's unsaved changes run on it again,
  /// as the next save will make it; the changes stay unsaved. Sets
  /// `changed` when another process's values came in, by this call or by a
  /// save since the last one. 0 when the storage could not be read (nothing
  /// is taken in).
  int TakeInStored(bool& changed);
  /// Whether a save brought in another process's values that no take-in
  /// has told of yet.
  bool HoldsOutsideChanges() const { return outsideChanges_; }

  const std::string& GetName() const { return name_; }
  /// Every key, in byte order.
  std::vector<std::string> GetKeys() const;
  /// The value of `key`, or null.
  const ZEQPreferenceValue* Find(const std::string& key) const;
  /// How many keys changed since the last successful save.
  std::size_t PendingChanges() const { return UnsavedKeys().size(); }
  /// The shared keys as last read from the storage or saved to it: what
  /// the changes not saved yet are to be made on.
  const ZEQPreferenceValues& StoredValues() const { return stored_; }
  /// The keys changed since the last successful save, in byte order.
  std::vector<std::string> UnsavedKeys() const;
  /// Where the values are kept and why the last load or save failed
  /// ("FILE: REASON"); empty when nothing failed or there is no storage.
  std::string StorageFailure() const;

  // Host side.
  /// The storage that repositories created from now on use; an empty factory
  /// keeps values in memory only.
  static void SetStorageFactory(StorageFactory factory);
  /// The repository `name` when a look-up has made it, else null; it makes
  /// none, whether or not the repository is available.
  static ZEQSysPreferenceRepository* Opened(const std::string& name);
  /// Makes the repository `name` available or not (it is by default).
  static void SetAvailable(const std::string& name, bool available);
  /// Every repository refuses reads and/or writes while set.
  static void SetRefusals(bool refuseReads, bool refuseWrites);
  /// Writes to `key`, in every repository, are refused while it is locked,
  /// as a setting an administrator has locked.
  static void SetLocked(const std::string& key, bool locked);
  /// While set, a repository whose save failed does not wait for its storage
  /// again until a save succeeds: a session that ends sets it, so that the
  /// saves made as it ends wait for a storage another process holds once in
  /// all, not once each.
  static void SetSingleWait(bool singleWait);
  /// Keys whose values are this process's own, in every repository: what
  /// another process stored under them never replaces them, at a save or a
  /// take-in (the process still saves them).
  static void SetOwnKeys(std::set<std::string> keys);
  /// True when `name` may name a repository.
  static bool IsValidName(const char* name);
  /// Forgets every repository and control; values not saved are lost.
  static void ResetAll();

private:
  /// Changes not yet saved: plain writes, or one update with the keys it wrote.
  struct Step {
    ZEQPreferenceValues writes;
    Update update;
    std::set<std::string> keys;
  };

  ZEQSysPreferenceRepository(std::string name, std::unique_ptr<ZEQPreferenceStorage> storage);
  /// Records a write of `text`, or (when it is null) of `count` integers.
  void Store(const char* key, const ZEQUnicodeString* text, const int* integers, int count);
  /// Hands the steps to the storage; on success the values become what it holds.
  bool Commit();
  /// Runs `update` with writes going to `written` instead of the steps.
  void RunUpdate(const Update& update, std::set<std::string>& written);
  /// Runs the steps again on `values`, recording the keys they write.
  void Replay(ZEQPreferenceValues& values, std::set<std::string>& changed);

  std::string name_;
  std::unique_ptr<ZEQPreferenceStorage> storage_;
  ZEQPreferenceValues values_;
  std::vector<Step> steps_;
  /// The shared keys as last read from the storage, to tell another
  /// process's changes from this one's.
  ZEQPreferenceValues stored_;
  bool outsideChanges_ = false;              // taken in by a save, not yet told
  std::set<std::string>* written_ = nullptr; // while an update runs
};

#endif
