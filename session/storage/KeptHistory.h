// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_KEPT_HISTORY_H
#define ZEQ_HOST_KEPT_HISTORY_H

#include "Expected.h"
#include "HistoryEntry.h"
#include "Warn.h"
#include "ZEQPreferenceStorage.h"

#include <cstddef>
#include <string>
#include <vector>

class ZEQSysPreferenceRepository;

/// The changes the store could not take yet, kept in order in a file beside
/// the store, so that a quit or a crash does not lose them and the next
/// start writes them: the history's entries, and the other keys the session
/// wrote. Whatever keeps the store, the file is local: it is also what a
/// store that cannot be reached leaves behind.
///
/// The file is the user's alone (0600, written whole under another name and
/// moved in place), holds at most ImpactHistory::MaxEntries entries and
/// MaxKeys keys, and is checked as it is read: one that is not what this
/// writes is set aside (FILE.damaged) with one warning, and nothing of it is
/// written. A file holding entries only is written as earlier versions wrote
/// it, and such a file is read as before.
class KeptHistory {
public:
  /// A key beside the history and the value it is to be given.
  struct Key {
    std::string name;
    ZEQPreferenceValue value;
  };
  /// What waits for the store: the history's changes, oldest first (after
  /// Clear() when the history was cleared first), and the other keys in
  /// the order they were first kept.
  struct Changes {
    std::vector<HistoryEntry> entries;
    std::vector<Key> keys;

    bool Empty() const { return entries.empty() && keys.empty(); }
  };

  /// The most keys beside the history the file keeps.
  static constexpr std::size_t MaxKeys = 20;
  /// The most integers of one kept key.
  static constexpr std::size_t MaxIntegers = 1024;

  /// The file at `path` (none: nothing is kept).
  KeptHistory(std::string path, Warn warn);

  /// The changes of `repository` that its store does not hold yet: entries
  /// recorded (an entry recorded again, which only moved to the front, among
  /// them), and the other keys changed, those of `before` (what was kept
  /// already) in its order, then the rest by name.
  static Changes Waiting(const ZEQSysPreferenceRepository& repository,
                         const std::vector<Key>& before = {});
  /// The change that clears the history, in place of an entry: no entry
  /// has an empty name.
  static HistoryEntry Clear();
  static bool IsClear(const HistoryEntry& entry) { return entry.name.IsEmpty(); }
  /// Whether `key` belongs to what the history's entries stand for: its
  /// groups (what a clear empties) and the two flags every start writes anew.
  static bool StandsForHistory(const std::string& key);
  /// Their names, for a message: "Bolt, Valve" (the first eight, then "and
  /// N more"), a clear as "the clear of the history", the keys Keep keeps
  /// after them as "the key NAME".
  static std::string Names(const Changes& changes);
  /// The keys of `changes` that Keep leaves out (beyond MaxKeys, or too
  /// long to keep), for a message: "KEY, KEY"; empty when it keeps all.
  static std::string Unkept(const Changes& changes);
  static bool Same(const Changes& a, const Changes& b);

  /// Keeps `changes` in the file, or removes it when there are none; a
  /// failure when the file could not be written.
  Expected<void> Keep(const Changes& changes);
  /// What the file keeps; none when there is no file, or it is damaged (set
  /// aside, with a warning).
  Changes Read();
  /// Records what the file keeps into `repository` and saves it: entries
  /// into the history as the impact command records them, keys written over
  /// what is stored, as any late save of theirs is. The file goes once they
  /// are saved. True when the file is gone.
  bool WriteInto(ZEQSysPreferenceRepository& repository);

  const std::string& Path() const { return path_; }

private:
  void SetAside(const std::string& why);

  std::string path_;
  Warn warn_;
};

#endif
