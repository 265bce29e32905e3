// SPDX-License-Identifier: Apache-2.0
#include "LiveHistory.h"

#include "PreferenceWatcher.h"
#include "SessionSetup.h"
#include "ZEQSysPreferenceRepository.h"

#include <poll.h>

#include <cerrno>

namespace {
const char* const RepositoryName = "ROQImpactCombo";
const char* const LoadingStatus = "LoadingStatus";
} // namespace

LiveHistory::LiveHistory(std::function<bool()> started, Refresh refresh)
    : started_(std::move(started)), refresh_(std::move(refresh)) {}

PreferenceWatcher* LiveHistory::Watcher() const {
  return SessionSetup::Watcher(RepositoryName);
}

void LiveHistory::Notice() {
  PreferenceWatcher* watcher = Watcher();
  noticed_ = (watcher && watcher->Check()) || noticed_;
}

bool LiveHistory::TakeIn() {
  Notice();
  return TakeInNoticed();
}

bool LiveHistory::Wait(int milliseconds) {
  PreferenceWatcher* watcher = Watcher();
  if (watcher) {
    noticed_ = watcher->Wait(milliseconds) || noticed_;
    return TakeInNoticed();
  }
  // Nothing can come: the wait is spent as it is asked.
  if (milliseconds != 0)
    while (poll(nullptr, 0, milliseconds) < 0 && errno == EINTR) {
    }
  return false;
}

bool LiveHistory::TakeInNoticed() {
  ZEQSysPreferenceRepository* repository = ZEQSysPreferenceRepository::Opened(RepositoryName);
  // A save of this program's own may have brought another's entries along.
  if (!repository || (!noticed_ && !repository->HoldsOutsideChanges()))
    return false;
  bool changed = false;
  if (!repository->TakeInStored(changed))
    return false; // read again at the watcher's next change
  noticed_ = false;
  if (!changed || !started_ || !started_())
    return false;
  const int reset = 0;
  repository->WritePreference(LoadingStatus, &reset, 1);
  if (refresh_)
    refresh_();
  return true;
}
