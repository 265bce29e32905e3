// SPDX-License-Identifier: Apache-2.0
#include "HistorySnapshot.h"

#include "ImpactHistory.h"
#include "ToolIdentifiers.h"
#include "ZEQSysPreferenceRepository.h"

#include <memory>

namespace {
// The group the combo shows, and the flags that make it place it again.
const char* const HistoryBase = "MRUName";
const char* const LoadingStatus = "LoadingStatus";
const char* const PromptStatus = "PromptStatus";

ZEQSysPreferenceRepository* Repository() {
  return ZEQSysPreferenceRepository::Opened(ToolIdentifiers::Repository);
}
} // namespace

HistorySnapshot HistorySnapshot::Take() {
  HistorySnapshot snapshot;
  if (ZEQSysPreferenceRepository* repository = Repository()) {
    ImpactHistory history;
    history.Read(*repository, HistoryBase);
    snapshot.entries_ = history.Entries();
  }
  return snapshot;
}

bool HistorySnapshot::Restore() const {
  ZEQSysPreferenceRepository* repository = Repository();
  if (!repository)
    return false;
  auto refused = std::make_shared<bool>(false);
  const std::vector<HistoryEntry> entries = entries_;
  const int saved =
      repository->UpdatePreferences([entries, refused](ZEQSysPreferenceRepository& stored) {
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
