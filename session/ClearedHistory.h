// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_CLEARED_HISTORY_H
#define ZEQ_HOST_CLEARED_HISTORY_H

#include "HistoryEntry.h"

#include <vector>

class ZEQSysPreferenceRepository;

/// The impact history as it was just before the combo's clear-history line
/// emptied it, so that the user can take the clear back.
class ClearedHistory {
public:
  /// The entries the history holds now, in the repository.
  static ClearedHistory Take(ZEQSysPreferenceRepository& repository);

  /// Oldest first.
  const std::vector<HistoryEntry>& Entries() const { return entries_; }
  bool IsEmpty() const { return entries_.empty(); }

  /// Puts the entries back, in one transaction against what is stored at
  /// that moment: entries recorded since the clear (by this host or another)
  /// stay the most recent, and the same component is not listed twice.
  /// True when saved; false when the storage failed and the change is kept
  /// for the next save, or the repository refused a write.
  bool Restore(ZEQSysPreferenceRepository& repository) const;

private:
  std::vector<HistoryEntry> entries_;
};

#endif
