// SPDX-License-Identifier: Apache-2.0
#include "HistorySnapshot.h"

#include "ImpactHistory.h"
#include "ToolIdentifiers.h"
#include "ZEQSysPreferenceRepository.h"

#include <memory>

namespace {
// The groups the clear-history line empties, the one the combo shows first;
// and the flags that make the combo place the history again.
const char* const Groups[] = {"MRUName", "NoHost", "MultiSelection"};
const char* const LoadingStatus = "LoadingStatus";
const char* const PromptStatus = "PromptStatus";

ZEQSysPreferenceRepository* Repository() {
  return ZEQSysPreferenceRepository::Opened(ToolIdentifiers::Repository);
}
} // namespace

HistorySnapshot HistorySnapshot::Take() {
  HistorySnapshot snapshot;
  if (ZEQSysPreferenceRepository* repository = Repository()) {
    for (std::size_t g = 0; g < snapshot.groups_.size(); ++g) {
      ImpactHistory history;
      history.Read(*repository, Groups[g]);
      snapshot.groups_[g] = history.Entries();
    }
  }
  return snapshot;
}

bool HistorySnapshot::Restore() const {
  ZEQSysPreferenceRepository* repository = Repository();
  if (!repository)
    return false;
  auto refused = std::make_shared<bool>(false);
  const auto groups = groups_;
  const int saved =
      repository->UpdatePreferences([groups, refused](ZEQSysPreferenceRepository& stored) {
        *refused = false; // each run, as one kept for the next save, tells afresh
        for (std::size_t g = 0; g < groups.size(); ++g) {
          // A group the clear found empty has nothing to put back.
          if (groups[g].empty())
            continue;
          ImpactHistory since;
          since.Read(stored, Groups[g]);
          ImpactHistory restored;
          for (const HistoryEntry& entry : groups[g])
            restored.Record(entry);
          for (const HistoryEntry& entry : since.Entries())
            restored.Record(entry);
          if (!restored.Write(stored, Groups[g]))
            *refused = true;
        }
        // As every writer of the history: the combo's next refresh places it again.
        const int reset = 0;
        stored.WritePreference(LoadingStatus, &reset, 1);
        stored.WritePreference(PromptStatus, &reset, 1);
      });
  return saved == 1 && !*refused;
}
