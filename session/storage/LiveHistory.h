// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_LIVE_HISTORY_H
#define ZEQ_HOST_LIVE_HISTORY_H

#include <functional>

class PreferenceWatcher;

/// Keeps the combo's history as other programs sharing the settings folder
/// record it. When the watcher of the repository's file notices another
/// program's commit, the stored history is taken into this program's
/// repository with its own unsaved changes run on it again, "LoadingStatus"
/// is set to 0 as any outside writer of the history sets it, and the module
/// refreshes the current window's combo, rebuilding it with what is stored.
class LiveHistory {
public:
  /// Runs the module's refresh of the current window's combo.
  using Refresh = std::function<void()>;

  /// `started` tells whether the tool is there: before, what comes in only
  /// goes into the repository, and the module's flag is left alone.
  LiveHistory(std::function<bool()> started, Refresh refresh);

  /// The watcher of the repository's file; null when the preferences are
  /// kept in memory (nothing to follow) or the repository is not made yet.
  PreferenceWatcher* Watcher() const;
  /// Reads the watcher's notifications, keeping what they told for the next
  /// TakeIn: for a front end that must not change the combo now, and must
  /// not leave the notifications unread either.
  void Notice();
  /// Takes in what another program committed since the last call. True when
  /// the history changed and the combo was refreshed with it; false when
  /// nothing came in or the stored history could not be read (the watcher
  /// tells again at the next change).
  bool TakeIn();
  /// Waits at most `milliseconds` (-1: without limit) for another program's
  /// commit, then takes it in; true as TakeIn.
  bool Wait(int milliseconds);

private:
  /// Takes in what is stored when the watcher noticed a change or a save
  /// brought one along.
  bool TakeInNoticed();

  std::function<bool()> started_;
  Refresh refresh_;
  bool noticed_ = false;
};

#endif
