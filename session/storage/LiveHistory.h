// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_LIVE_HISTORY_H
#define ZEQ_HOST_LIVE_HISTORY_H

#include "KeptHistory.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ChangeFeed;
class PreferenceBackend;

/// Keeps the combo's history as other programs sharing the store record
/// it. When the repository's change feed tells of another program's
/// commit, the stored history is taken into this program's repository with
/// its own unsaved changes run on it again, "LoadingStatus" is set to 0 as
/// any outside writer of the history sets it, and the module refreshes the
/// current window's combo, rebuilding it with what is stored.
///
/// Changes a held store could not take are written as soon as it is free:
/// when the feed tells that the holder let go, and, as a holder that is not
/// one of ours tells nothing, by trying again after 100 ms, then twice as
/// long each time, never more than 2 s apart. Until then the changes wait in
/// the backend's kept file (KeptHistory), which every start writes first.
class LiveHistory {
public:
  /// Runs the module's refresh of the current window's combo.
  using Refresh = std::function<void()>;

  /// The longest time between two tries of a write the store refused.
  static constexpr int MostRetryMilliseconds = 2000;

  /// Follows the history `backend` keeps (none: nothing to follow).
  /// `started` tells whether the tool is there: before, what comes in only
  /// goes into the repository, and the module's flag is left alone.
  LiveHistory(PreferenceBackend* backend, std::function<bool()> started, Refresh refresh,
              Warn warn);
  ~LiveHistory();

  /// The feed's descriptor; -1 when there is none.
  int Descriptor();
  /// How long a waiter may wait on Descriptor before calling TakeIn: -1 for
  /// as long as it likes, else milliseconds (the feed's, or sooner when
  /// changes wait for the store).
  int WaitMilliseconds();
  /// Reads the feed's notifications, keeping what they told for the next
  /// TakeIn: for a front end that must not change the combo now, and must
  /// not leave the notifications unread either.
  void Notice();
  /// Writes what waited for the store when it may be free, then takes in
  /// what another program committed since the last call. True when the
  /// history changed and the combo was refreshed with it; false when
  /// nothing came in or the stored history could not be read (the feed
  /// tells again at the next change).
  bool TakeIn();
  /// Waits at most `milliseconds` (-1: without limit) for another program's
  /// commit, then takes it in; true as TakeIn.
  bool Wait(int milliseconds);

  /// Writes what an earlier session kept, as a start does first.
  void WriteKept();
  /// Keeps what waits for the store in the kept file, or removes the file
  /// once nothing waits; false when the file could not be written.
  bool KeepWaiting();
  /// Tries what waits for the store until it is written or `milliseconds`
  /// have passed; true when nothing waits.
  bool WriteWaitingWithin(int milliseconds);
  /// What waits for the store: the history's changes, oldest first, and
  /// the other keys, in the order they were kept.
  KeptHistory::Changes Waiting() const;
  /// The kept file; empty when nothing is kept (in memory).
  std::string KeptPath() const { return kept_ ? kept_->Path() : std::string(); }
  /// The backend's longest wait for another's hold; 0 without a backend.
  int HoldWaitMilliseconds() const;

private:
  using Clock = std::chrono::steady_clock;

  /// The feed of the repository once its storage is opened; null before,
  /// and when nothing is followed.
  ChangeFeed* Feed() const;
  /// Tries the write of what waits for the store when the holder let go or
  /// the retry is due.
  void WriteWaiting();
  /// Takes in what is stored when the feed told of a change or a save
  /// brought one along.
  bool TakeInNoticed();

  PreferenceBackend* backend_;
  std::function<bool()> started_;
  Refresh refresh_;
  bool noticed_ = false;
  bool letGo_ = false;
  int retryMilliseconds_ = 0; // 0: nothing waits
  Clock::time_point retryAt_;
  std::unique_ptr<KeptHistory> kept_;
  KeptHistory::Changes keptNow_; // what the file holds as far as known
  bool keptKnown_ = false;       // keptNow_ is what the file holds
};

#endif
