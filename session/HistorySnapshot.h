// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_HISTORY_SNAPSHOT_H
#define ZEQ_HOST_HISTORY_SNAPSHOT_H

#include "HistoryEntry.h"

#include <array>
#include <vector>

/// The impact history as the preference repository holds it at one moment:
/// the group the combo shows, which tells what a line of the combo stands
/// for, and the two groups the clear-history line empties with it, so that
/// the user can put back everything a clear took.
class HistorySnapshot {
public:
  /// The entries held now; none without the repository.
  static HistorySnapshot Take();

  /// The entries the combo shows, oldest first.
  const std::vector<HistoryEntry>& Entries() const { return groups_[0]; }

  /// Puts every group back, in one transaction against what is stored at
  /// that moment: entries recorded since (by this host or another) stay the
  /// most recent, and a component is not listed twice. True when saved;
  /// false when there is no repository, it refused a write, or the storage
  /// failed (the change is then kept for the next save, which warns).
  bool Restore() const;

private:
  std::array<std::vector<HistoryEntry>, 3> groups_;
};

#endif
