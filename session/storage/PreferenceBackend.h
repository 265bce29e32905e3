// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_PREFERENCE_BACKEND_H
#define ZEQ_HOST_PREFERENCE_BACKEND_H

#include "ChangeFeed.h"
#include "Expected.h"
#include "StoreWaitProgress.h"
#include "ZEQPreferenceStorage.h"

#include <memory>
#include <string>

/// Where a session keeps its preference repositories between runs: one
/// backend per store (a settings folder, a server), shared with the other
/// processes that use it. The session is given one by its options and sees
/// no more of it than this.
class PreferenceBackend {
public:
  virtual ~PreferenceBackend() = default;

  /// The storage of repository `name`; a failure when `name` cannot name
  /// one here. Each storage opened reports its own loads and saves to the
  /// repository's change feed, so that they never count as another's.
  virtual Expected<std::unique_ptr<ZEQPreferenceStorage>> Open(const std::string& name) = 0;
  /// The change feed of repository `name`, made on the first call and the
  /// same one after; null when the backend cannot follow it.
  virtual ChangeFeed* Feed(const std::string& name) = 0;
  /// Where the backend keeps things, for a message ("the settings folder
  /// /home/ann/.config/zeq-host").
  virtual std::string Where() const = 0;
  /// The file, on this machine, that keeps in order what the store of
  /// repository `name` could not take yet (KeptHistory): beside the store,
  /// or where a store that cannot be reached would leave it; empty when
  /// nothing may be kept there (a folder another user may reach).
  virtual std::string KeptPath(const std::string& name) const = 0;
  /// How long a load or save waits for another's hold before it fails.
  virtual int WaitMilliseconds() const = 0;
  /// Whether another process holds the store of repository `name` now, so
  /// that waiting can help (a store that refuses for another reason, such
  /// as a full disk, is not waited for).
  virtual bool Held(const std::string& name) const = 0;
  /// Called between the steps of every wait for another process's hold on
  /// the store, by every storage opened before or after; an empty hook is
  /// none.
  virtual void SetWaitHook(StoreWaitProgress::Hook hook) = 0;
  /// Whether what the store cannot take now is meant to wait in the kept
  /// file for it (a server that cannot be reached), so that keeping it at
  /// the end is no failure.
  virtual bool SendsKeptLater() const { return false; }
  /// How the store is reached, for a status line; empty when there is
  /// nothing to tell (a local store).
  virtual std::string State() const { return std::string(); }
  /// After the session's last save: what the backend keeps beside the store
  /// (a workstation's copy of a server's) is brought up to date, since the
  /// repositories outlive the session.
  virtual void Settle() {}
};

#endif
