// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SQLITE_BACKEND_H
#define ZEQ_HOST_SQLITE_BACKEND_H

#include "PreferenceBackend.h"
#include "Warn.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class PreferenceWatcher;

/// Keeps the preference repositories in SQLite files in one settings folder
/// (FOLDER/NAME.sqlite3, SqlitePreferenceStorage), each followed by a
/// watcher of its file (PreferenceWatcher) as its change feed.
class SqliteBackend : public PreferenceBackend {
public:
  struct Options {
    int waitMilliseconds = 5000; ///< how long a lock another holds is waited for
    bool polled = false;         ///< the files looked at once a second, not notified
  };

  SqliteBackend(std::string folder, Warn warn, Options options);
  ~SqliteBackend() override;

  Expected<std::unique_ptr<ZEQPreferenceStorage>> Open(const std::string& name) override;
  /// The watcher of repository `name`'s file once its storage is opened;
  /// null before.
  ChangeFeed* Feed(const std::string& name) override;
  std::string Where() const override { return "the settings folder " + folder_; }
  /// FOLDER/NAME.kept; none (nothing is kept) when the folder is refused,
  /// being another user's.
  std::string KeptPath(const std::string& name) const override;
  int WaitMilliseconds() const override { return options_.waitMilliseconds; }
  /// The hosts' lock file locked, or SQLite's own write lock taken, by
  /// another; false for a folder refused, which is not looked into.
  bool Held(const std::string& name) const override;
  void SetWaitHook(StoreWaitProgress::Hook hook) override;

private:
  std::string folder_;
  Warn warn_;
  Options options_;
  // Shared with every storage opened, so that a hook set later reaches them.
  std::shared_ptr<StoreWaitProgress::Hook> hook_;
  std::map<std::string, std::shared_ptr<PreferenceWatcher>> watchers_;
};

#endif
