// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SQLITE_PREFERENCE_STORAGE_H
#define ZEQ_HOST_SQLITE_PREFERENCE_STORAGE_H

#include "DamagedStore.h"
#include "SettingsFolder.h"
#include "SqliteConnection.h"
#include "SqliteLockFile.h"
#include "SqliteOutcome.h"
#include "StoreWaitProgress.h"
#include "Warn.h"
#include "ZEQPreferenceStorage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

struct sqlite3;
struct sqlite3_stmt;

/// Keeps one preference repository in an SQLite database file,
/// FOLDER/NAME.sqlite3, with one row per key, shared by every host that uses
/// the folder.
///
/// Apply reads what is stored and writes what the change made of it in one
/// write transaction, so that hosts sharing the folder never compute a change
/// from values another host has replaced in between. A host that finds the
/// database locked waits for it a bounded time (telling the user once when
/// the wait is long, until it succeeds again), unless told not to wait, then
/// fails without writing anything. After a wait that ended without the lock,
/// later loads and saves try once, without waiting, until one finds it free.
///
/// A file that is not a database, is damaged, or holds anything but the
/// host's preference table is renamed aside (NAME.sqlite3.damaged, then
/// .damaged-2 and so on; never deleted) with one warning, and the repository
/// starts empty; a kind of damage met again in the same session is moved
/// aside as well, without another warning. Nothing the file holds is ever
/// run: triggers and views are
/// off for the connection, and its schema is not trusted. The decision and
/// the move, like every read and write, are made holding NAME.sqlite3.lock,
/// so that no host moves aside a database another one has just made, and no
/// two hosts make it at once. A text stored longer than
/// ZEQSysPreferenceRepository::MaxTextBytes is left out with a warning,
/// measured before any of it is read.
///
/// Nothing is said while the lock file's lock or an SQLite transaction is
/// held: what the storage (and its watcher) has to say then is kept, and
/// handed to the receiver once the lock is let go, so that a receiver that
/// blocks (standard error a full pipe nobody reads) never holds up the saves
/// of every other host.
///
/// The folder is the user's own: made 0700, and the database and the lock
/// file 0600 (SQLite gives its journal the database's mode); a folder or a
/// file of the user's open to others is closed to them, with one notice.
///
/// The connection and the lock file stay open between saves; the lock is
/// taken for each load and save only, and once it is let go the lock file's
/// times are touched, which a watcher of the folder is told of.
/// The statements are kept prepared on the connection. A save reads the
/// stored rows again only when another connection has changed the file since
/// this one last read or wrote it.
class SqlitePreferenceStorage : public ZEQPreferenceStorage {
public:
  using WaitProgress = StoreWaitProgress;
  using WaitHook = StoreWaitProgress::Hook;

  /// How long a host waits for another one's lock by default.
  static constexpr int DefaultWaitMilliseconds = 5000;

  /// The storage of repository `name` under `folder`; null when `name` is not
  /// a plain file name (empty, starting with '.', holding '/', '\\' or a
  /// control character, or too long), so that no path can be built from it.
  /// A lock held by another process is waited for up to `waitMilliseconds`.
  static std::unique_ptr<SqlitePreferenceStorage>
  Make(const std::string& folder, const std::string& name, Warn warn,
       int waitMilliseconds = DefaultWaitMilliseconds);
  ~SqlitePreferenceStorage() override;
  SqlitePreferenceStorage(const SqlitePreferenceStorage&) = delete;
  SqlitePreferenceStorage& operator=(const SqlitePreferenceStorage&) = delete;

  bool Load(ZEQPreferenceValues& values) override;
  bool Apply(const Change& change, ZEQPreferenceValues& values) override;
  /// Reads without the lock file, SQLite's own lock keeping the read whole,
  /// so that many hosts taking in another's save do not queue for it; the
  /// rows are read and checked, and the schema when it changed, but not the
  /// whole file, which the next load or save checks before it trusts what
  /// was read. Anything but a clean read (no file, damage, SQLite's lock
  /// held) is left to Load, which decides under the lock.
  bool Reload(ZEQPreferenceValues& values) override;
  std::string Failure() const override { return failure_; }
  void SetWaiting(bool waiting) override { waiting_ = waiting; }
  /// Called during every wait from now on; an empty hook is none.
  void SetWaitHook(WaitHook hook) { hook_ = std::move(hook); }

  /// Called after each load or save that succeeded while the lock was held,
  /// before it is let go: the file as it is then is this process's own
  /// doing (a watcher of the file takes it as seen).
  void SetSettled(std::function<void()> settled) { settled_ = std::move(settled); }
  const std::string& Path() const { return path_; }
  /// Says through the storage's receiver as the storage itself does: at
  /// once, or, while the storage holds a lock, once it has let go. Usable
  /// after the storage is gone (then always at once).
  Warn Warning() const { return warn_; }

private:
  class LockWait;
  class Unlock;
  class HandOut;
  struct Said;

  SqlitePreferenceStorage(std::string folder, std::string name, Warn warn, int waitMilliseconds);
  /// Reads every row into `values` (sharing the texts that `previous` holds
  /// equal); with `change`, inside a write transaction that also writes what
  /// `change` made. With `checkWhole`, what is read has passed SQLite's check
  /// of the whole file (read again when it has not); without, only the rows
  /// are read and checked.
  SqliteOutcome Transact(const Change* change, ZEQPreferenceValues& values,
                         const ZEQPreferenceValues& previous, std::string& why,
                         bool checkWhole = true);
  /// The data and schema versions inside the transaction; SQLite's code.
  int Versions(long long& dataVersion, long long& schemaVersion);
  /// Rolls the transaction back and forgets what the file held; `outcome`,
  /// with `why` set.
  SqliteOutcome Abandon(SqliteOutcome outcome, std::string& why);
  /// Reads the rows (SqliteRowReader) inside the transaction.
  SqliteOutcome ReadStored(bool writing, ZEQPreferenceValues& values,
                           const ZEQPreferenceValues& previous, std::string& why, bool checkWhole,
                           long long schemaVersion);
  /// Runs `change` on `values` and writes the keys it changed; SQLite's code.
  int WriteChanged(const Change& change, ZEQPreferenceValues& values);
  /// The connection to the file at the path now, opened (hardened: nothing
  /// the file holds is run) when there is none or it is to another file;
  /// SQLite's code, with `why` set, when it cannot be.
  int Connect(bool write, std::string& why);
  void Disconnect();
  /// Takes the lock file's lock (LockWait::Lock); after the folder was
  /// closed to others, the lock file and the database are made anew first.
  bool TakeLock(LockWait& wait, std::string& why, bool make);
  /// Under the lock, after the folder was closed to others: the database
  /// made anew, holding what it held, so that no descriptor another user
  /// opened meanwhile reaches it.
  void TakeOver();
  void MoveAside(const std::string& why);
  /// Load's failure: `values` emptied, `why` warned of as a read that
  /// failed; false.
  bool FailLoad(ZEQPreferenceValues& values, const std::string& why);
  /// One try of Load under the lock; none when the wait paused to let go
  /// and say that it waits, and it must try again.
  std::optional<bool> LoadOnce(LockWait& wait, ZEQPreferenceValues& values,
                               const ZEQPreferenceValues& previous);
  /// Whether the lock file's lock or an SQLite transaction is held now.
  bool Holding() const;
  void WarnSaveFailed(const std::string& why);
  static int Busy(void* self, int attempt);

  // Before everything that is given warn_.
  std::shared_ptr<Said> said_;
  Warn warn_; // through said_
  SettingsFolder folder_;
  std::string name_;
  std::string path_;
  DamagedStore damaged_;
  WaitHook hook_;
  int waitMilliseconds_;
  bool waiting_ = true;
  LockWait* wait_ = nullptr;  // the wait in progress
  bool lockSeenHeld_ = false; // the last wait ended without the lock
  bool renew_ = false;        // the folder was open to others: files to renew
  std::string failure_;
  bool saveFailureWarned_ = false;
  bool waitTold_ = false; // told of a long wait since the last success
  std::function<void()> settled_;
  SqliteLockFile lock_;

  SqliteConnection connection_;
  // What the file held when this connection last read or wrote it, and the
  // file's data version then: unchanged, a save need not read it again.
  ZEQPreferenceValues stored_;
  bool storedKnown_ = false;
  bool checked_ = false; // stored_ was read after the check of the whole file
  long long dataVersion_ = 0;
  bool hasTable_ = false; // known to hold the preference table
  // The schema version when the schema was last found to be the host's.
  bool schemaKnown_ = false;
  long long schemaVersion_ = 0;
};

#endif
