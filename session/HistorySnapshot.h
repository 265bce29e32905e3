// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_HISTORY_SNAPSHOT_H
#define ZEQ_HOST_HISTORY_SNAPSHOT_H

#include "HistoryEntry.h"

#include <vector>

/// The impact history the combo shows, as the preference repository holds
/// it at one moment: what a line of the combo stands for, and what the
/// clear-history line takes away, so that the user can put it back.
class HistorySnapshot {
public:
  /// The entries held now; none without the repository.
  static HistorySnapshot Take();

  /// Oldest first.
  const std::vector<HistoryEntry>& Entries() const { return entries_; }
  bool IsEmpty() const { return entries_.empty(); }

  /// Puts the entries back, in one transaction against what is stored at
  /// that moment: entries recorded since (by this host or another) stay the
  /// most recent, and a component is not listed twice. True when saved;
  /// false when there is no repository, it refused a write, or the storage
  /// failed (the change is then kept for the next save, which warns).
  bool Restore() const;

private:
  std::vector<HistoryEntry> entries_;
};

#endif
