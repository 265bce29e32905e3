// SPDX-License-Identifier: Apache-2.0
#include "ClearedHistory.h"

#include "ImpactHistory.h"
#include "ZEQSysPreferenceRepository.h"

#include <memory>

namespace {
// The group the combo shows, and the flags that make it place it again.
const char* const HistoryBase = "MRUName";
const char* const LoadingStatus = "LoadingStatus";
const char* const PromptStatus = "PromptStatus";
} // namespace

ClearedHistory ClearedHistory::Take(ZEQSysPreferenceRepository& repository) {
  ImpactHistory history;
  history.Read(repository, HistoryBase);
  ClearedHistory cleared;
  cleared.entries_ = history.Entries();
  return cleared;
}

bool ClearedHistory::Restore(ZEQSysPreferenceRepository& repository) const {
  auto refused = std::make_shared<bool>(false);
  const std::vector<HistoryEntry> entries = entries_;
  const int saved =
      repository.UpdatePreferences([entries, refused](ZEQSysPreferenceRepository& stored) {
        ImpactHistory since;
        since.Read(stored, HistoryBase);
        ImpactHistory restored;
        for (const HistoryEntry& entry : entries)
          restored.Record(entry);
        for (const HistoryEntry& entry : since.Entries())
          restored.Record(entry);
        *refused = !restored.Write(stored, HistoryBase);
        // As every writer of the history: the combo's next refresh places it again.
        const int reset = 0;
        stored.WritePreference(LoadingStatus, &reset, 1);
        stored.WritePreference(PromptStatus, &reset, 1);
      });
  return saved == 1 && !*refused;
}
