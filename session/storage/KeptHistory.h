// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_KEPT_HISTORY_H
#define ZEQ_HOST_KEPT_HISTORY_H

#include "Expected.h"
#include "HistoryEntry.h"
#include "Warn.h"

#include <functional>
#include <string>
#include <vector>

class ZEQSysPreferenceRepository;

/// The history entries the store could not take yet, kept in order in a
/// file beside the store, so that a quit or a crash does not lose them and
/// the next start writes them. Whatever keeps the store, the file is local:
/// it is also what a store that cannot be reached leaves behind.
///
/// The file is the user's alone (0600, written whole under another name and
/// moved in place), holds at most ImpactHistory::MaxEntries entries, and is
/// checked as it is read: one that is not what this writes is set aside
/// (FILE.damaged) with one warning, and nothing of it is written.
class KeptHistory {
public:
  /// The file at `path` (none: nothing is kept).
  KeptHistory(std::string path, Warn warn);

  /// The changes of `repository`'s history that its store does not hold
  /// yet, oldest first: entries recorded (an entry recorded again, which
  /// only moved to the front, among them), after Clear() when the history
  /// was cleared first.
  static std::vector<HistoryEntry> Waiting(const ZEQSysPreferenceRepository& repository);
  /// The change that clears the history, in place of an entry: no entry
  /// has an empty name.
  static HistoryEntry Clear();
  static bool IsClear(const HistoryEntry& entry) { return entry.name.IsEmpty(); }
  /// Their names, for a message: "Bolt, Valve" (the first eight, then "and
  /// N more"), a clear as "the clear of the history".
  static std::string Names(const std::vector<HistoryEntry>& entries);

  /// Keeps `entries` in the file, or removes it when there are none; a
  /// failure when the file could not be written.
  Expected<void> Keep(const std::vector<HistoryEntry>& entries);
  /// What the file keeps; none when there is no file, or it is damaged (set
  /// aside, with a warning).
  std::vector<HistoryEntry> Read();
  /// Records what the file keeps into `repository`'s history and saves it;
  /// the file goes once they are saved. True when the file is gone.
  bool WriteInto(ZEQSysPreferenceRepository& repository);

  const std::string& Path() const { return path_; }

private:
  void SetAside(const std::string& why);

  std::string path_;
  Warn warn_;
};

#endif
