// SPDX-License-Identifier: Apache-2.0
#include "LiveHistory.h"

#include "ChangeFeed.h"
#include "PreferenceBackend.h"
#include "ToolIdentifiers.h"
#include "ZEQSysPreferenceRepository.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace {
const char* const LoadingStatus = "LoadingStatus";
constexpr int FirstRetryMilliseconds = 100;

// The repository when its last save failed with changes left unsaved; a
// change not saved yet because nothing saved it since is not waiting.
ZEQSysPreferenceRepository* Refused() {
  ZEQSysPreferenceRepository* repository =
      ZEQSysPreferenceRepository::Opened(ToolIdentifiers::Repository);
  if (!repository || repository->PendingChanges() == 0 || repository->StorageFailure().empty())
    return nullptr;
  return repository;
}
} // namespace

// Without a backend or a kept path, kept_ stays null, and WriteKept and KeepWaiting then do
// nothing.
LiveHistory::LiveHistory(PreferenceBackend* backend, std::function<bool()> started, Refresh refresh,
                         Warn warn)
    : backend_(backend), started_(std::move(started)), refresh_(std::move(refresh)) {
  // No path (a folder refused): nothing is kept, and nothing is said to be.
  if (backend_ && !backend_->KeptPath(ToolIdentifiers::Repository).empty())
    kept_ = std::make_unique<KeptHistory>(backend_->KeptPath(ToolIdentifiers::Repository),
                                          std::move(warn));
}

LiveHistory::~LiveHistory() = default;

int LiveHistory::HoldWaitMilliseconds() const {
  return backend_ ? backend_->WaitMilliseconds() : 0;
}

void LiveHistory::WriteKept() {
  if (!kept_)
    return;
  // What was read is remembered before the write is tried: if WriteInto returns false, keptNow_
  // still tells what the file holds, and later calls compare against it.
  keptNow_ = kept_->Read();
  keptKnown_ = true;
  if (keptNow_.empty())
    return;
  ZEQSysPreferenceRepository* repository =
      ZEQSysPreferenceRepository::GetPreferenceRepository(ToolIdentifiers::Repository);
  if (repository && kept_->WriteInto(*repository))
    keptNow_.clear();
}

std::vector<HistoryEntry> LiveHistory::WaitingEntries() const {
  const ZEQSysPreferenceRepository* repository = Refused();
  return repository ? KeptHistory::Waiting(*repository) : std::vector<HistoryEntry>();
}

bool LiveHistory::KeepWaiting() {
  if (!kept_)
    return false;
  const std::vector<HistoryEntry> waiting = WaitingEntries();
  // An unchanged list is not written again. The sizes are compared first because std::equal would
  // otherwise read past the end of a shorter keptNow_. Order counts too: the same entries in
  // another order are written anew.
  if (keptKnown_ && waiting.size() == keptNow_.size() &&
      std::equal(waiting.begin(), waiting.end(), keptNow_.begin(),
                 [](const HistoryEntry& a, const HistoryEntry& b) {
                   return a.name == b.name && a.uuid == b.uuid && a.type == b.type &&
                          a.contextName == b.contextName && a.contextUuid == b.contextUuid;
                 }))
    return true;
  if (!kept_->Keep(waiting)) {
    // After a failed write the file's content is uncertain, so the next call writes even when the
    // list is the same.
    keptKnown_ = false;
    return false;
  }
  keptNow_ = waiting;
  keptKnown_ = true;
  return true;
}

bool LiveHistory::WriteWaitingWithin(int milliseconds) {
  if (!backend_)
    return !Refused(); // what the repository's own saves do is all there is
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  letGo_ = true; // tried once at once
  WriteWaiting();
  // A refusal for another reason than a hold ends the loop at once, since waiting for a holder
  // would not help.
  while (Refused() && backend_->Held(ToolIdentifiers::Repository)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0)
      break;
    // The wait never passes the deadline: with 150 ms left and a retry due in 200, it is 150. A
    // negative wait, meaning no limit, becomes the time left too.
    int wait = WaitMilliseconds();
    if (wait < 0 || wait > left)
      wait = static_cast<int>(left);
    if (ChangeFeed* feed = Feed()) {
      // The call stands left of || so that it runs even when noticed_ is already set. Nothing is
      // taken in here; the flag stays for the next TakeIn or Wait.
      noticed_ = feed->Wait(wait) || noticed_;
      letGo_ = feed->TakeLetGo() || letGo_;
    } else {
      while (poll(nullptr, 0, wait) < 0 && errno == EINTR) {
      }
    }
    WriteWaiting();
  }
  KeepWaiting();
  return !Refused();
}

ChangeFeed* LiveHistory::Feed() const {
  return backend_ ? backend_->Feed(ToolIdentifiers::Repository) : nullptr;
}

int LiveHistory::Descriptor() {
  ChangeFeed* feed = Feed();
  return feed ? feed->Descriptor() : -1;
}

// Not a plain query: it also starts or resets the retry clock that WriteWaiting goes by.
int LiveHistory::WaitMilliseconds() {
  ChangeFeed* feed = Feed();
  int wait = feed ? feed->WaitMilliseconds() : -1;
  if (!Refused()) {
    retryMilliseconds_ = 0;
    return wait;
  }
  if (retryMilliseconds_ == 0) {
    retryMilliseconds_ = FirstRetryMilliseconds;
    retryAt_ = Clock::now() + std::chrono::milliseconds(retryMilliseconds_);
  }
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(retryAt_ - Clock::now()).count();
  // An overdue retry gives 0, as a negative number would mean waiting without limit.
  const int due = static_cast<int>(std::max<long long>(left, 0));
  return wait < 0 ? due : std::min(wait, due);
}

void LiveHistory::Notice() {
  ChangeFeed* feed = Feed();
  if (!feed)
    return;
  noticed_ = feed->Check() || noticed_;
  letGo_ = feed->TakeLetGo() || letGo_;
}

bool LiveHistory::TakeIn() {
  // Notice comes first because WriteWaiting needs letGo_ to try before the retry is due. Taking in
  // comes last, so that it also sees what the save brought along.
  Notice();
  WriteWaiting();
  return TakeInNoticed();
}

bool LiveHistory::Wait(int milliseconds) {
  if (ChangeFeed* feed = Feed()) {
    // A due retry shortens the wait, and there is no loop: Wait(5000) with a retry due in 100 ms
    // can return false after about 100.
    const int retry = WaitMilliseconds();
    if (retry >= 0 && (milliseconds < 0 || retry < milliseconds))
      milliseconds = retry;
    noticed_ = feed->Wait(milliseconds) || noticed_;
    letGo_ = feed->TakeLetGo() || letGo_;
    WriteWaiting();
    return TakeInNoticed();
  }
  // Nothing can come: the wait is spent as it is asked.
  if (milliseconds != 0)
    while (poll(nullptr, 0, milliseconds) < 0 && errno == EINTR) {
    }
  return false;
}

void LiveHistory::WriteWaiting() {
  ZEQSysPreferenceRepository* repository = Refused();
  // Cleared before any return, so one release allows one early try.
  const bool letGo = letGo_;
  letGo_ = false;
  if (!repository) {
    retryMilliseconds_ = 0;
    if (keptKnown_ && !keptNow_.empty())
      KeepWaiting(); // written by a save of the session's own
    return;
  }
  if (!letGo && retryMilliseconds_ != 0 && Clock::now() < retryAt_)
    return;
  if (repository->SaveRepository(nullptr) == 1) {
    retryMilliseconds_ = 0;
    KeepWaiting();
    return;
  }
  // Failures in a row space the tries 100, 200, 400, 800, 1600, then 2000 ms apart. If
  // WaitMilliseconds has already set 100, the first failure here gives 200.
  retryMilliseconds_ = retryMilliseconds_ == 0
                           ? FirstRetryMilliseconds
                           : std::min(retryMilliseconds_ * 2, MostRetryMilliseconds);
  retryAt_ = Clock::now() + std::chrono::milliseconds(retryMilliseconds_);
  KeepWaiting();
}

bool LiveHistory::TakeInNoticed() {
  ZEQSysPreferenceRepository* repository =
      ZEQSysPreferenceRepository::Opened(ToolIdentifiers::Repository);
  // A save of this program's own may have brought another's entries along.
  if (!repository || (!noticed_ && !repository->HoldsOutsideChanges()))
    return false;
  bool changed = false;
  if (!repository->TakeInStored(changed))
    return false; // read again at the feed's next change
  // Cleared only after a successful read; after a failed one a set flag stays, and the next call
  // reads again.
  noticed_ = false;
  if (!changed || !started_ || !started_())
    return false;
  const int reset = 0;
  // The flag is set before refresh_ runs, so that the refresh finds it at 0.
  repository->WritePreference(LoadingStatus, &reset, 1);
  if (refresh_)
    refresh_();
  return true;
}
