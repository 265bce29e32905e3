// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SQLITE_PREFERENCE_STORAGE_H
#define ZEQ_HOST_SQLITE_PREFERENCE_STORAGE_H

#include "ZEQPreferenceStorage.h"

#include <functional>
#include <memory>
#include <string>

/// Keeps one preference repository in an SQLite database file,
/// FOLDER/NAME.sqlite3, with one row per key, shared by every host that uses
/// the folder.
///
/// Apply reads what is stored and writes what the change made of it in one
/// write transaction, so that hosts sharing the folder never compute a change
/// from values another host has replaced in between. A host that finds the
/// database locked waits for it a bounded time (telling the user once when
/// the wait is long, until it succeeds again), unless told not to wait, then
/// fails without writing anything.
///
/// A file that is not a database, is damaged, or does not hold preferences
/// is renamed aside (NAME.sqlite3.damaged, then .damaged-2 and so on; never
/// deleted) with one warning, and the repository starts empty. The decision
/// and the move, like every read and write, are made holding NAME.sqlite3.lock,
/// so that no host moves aside a database another one has just made, and no
/// two hosts make it at once. A text stored longer than
/// ZEQSysPreferenceRepository::MaxTextBytes is left out with a warning.
class SqlitePreferenceStorage : public ZEQPreferenceStorage {
public:
  /// Receives one line of warning, without line end.
  using Warn = std::function<void(const std::string&)>;

  /// How long a host waits for another one's lock by default.
  static constexpr int DefaultWaitMilliseconds = 5000;

  /// The storage of repository `name` under `folder`; null when `name` is not
  /// a plain file name (empty, starting with '.', holding '/', '\\' or a
  /// control character, or too long), so that no path can be built from it.
  /// A lock held by another process is waited for up to `waitMilliseconds`.
  static std::unique_ptr<SqlitePreferenceStorage>
  Make(const std::string& folder, const std::string& name, Warn warn,
       int waitMilliseconds = DefaultWaitMilliseconds);

  bool Load(ZEQPreferenceValues& values) override;
  bool Apply(const Change& change, ZEQPreferenceValues& values) override;
  std::string Failure() const override { return failure_; }
  void SetWaiting(bool waiting) override { waiting_ = waiting; }

  /// Called after each load or save that succeeded while the lock was held,
  /// before it is let go: the file as it is then is this process's own
  /// doing (a watcher of the file takes it as seen).
  void SetSettled(std::function<void()> settled) { settled_ = std::move(settled); }
  const std::string& Path() const { return path_; }

private:
  class LockWait;
  enum class Outcome { Done, Damaged, Failed };

  SqlitePreferenceStorage(std::string folder, std::string name, Warn warn, int waitMilliseconds);
  /// Opens the file and reads every row into `values` (sharing the texts
  /// that `previous` holds equal); with `change`, inside a write transaction
  /// that also writes what `change` made.
  Outcome Transact(const Change* change, ZEQPreferenceValues& values,
                   const ZEQPreferenceValues& previous, std::string& why);
  void MoveAside(const std::string& why);
  void WarnSaveFailed(const std::string& why);
  static int Busy(void* self, int attempt);

  std::string folder_;
  std::string name_;
  std::string path_;
  Warn warn_;
  int waitMilliseconds_;
  bool waiting_ = true;
  LockWait* wait_ = nullptr; // the wait in progress
  std::string failure_;
  bool saveFailureWarned_ = false;
  bool waitTold_ = false; // told of a long wait since the last success
  std::function<void()> settled_;
};

#endif
