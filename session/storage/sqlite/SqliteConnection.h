// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SQLITE_CONNECTION_H
#define ZEQ_HOST_SQLITE_CONNECTION_H

#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

/// One connection to a preference database, hardened so that nothing the
/// file holds is ever run (triggers, views, functions or virtual tables
/// named from its schema are off), with its statements kept prepared:
/// a read after each commit another program makes compiles none.
class SqliteConnection {
public:
  /// Called while SQLite waits for another connection's lock (SQLite's busy
  /// handler): non-zero waits on.
  using Busy = int (*)(void* context, int attempt);

  SqliteConnection() = default;
  ~SqliteConnection() { Close(); }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  /// Opens the database at `path` (a regular file, `device` and `inode`):
  /// read-write when possible, so that SQLite can roll back a transaction
  /// an interrupted host left behind, read-only when that is all the file
  /// allows and `write` is not asked. SQLite's code; `why` set when not OK.
  int Open(const std::string& path, bool write, Busy busy, void* context, std::string& why);
  void Close();
  /// Whether it is open to the file `device`, `inode`, for writing when
  /// `write`.
  bool IsOpenTo(dev_t device, ino_t inode, bool write) const {
    return db_ && device == device_ && inode == inode_ && !(write && readOnly_);
  }
  void SetFile(dev_t device, ino_t inode) {
    device_ = device;
    inode_ = inode;
  }

  sqlite3* Handle() const { return db_; }
  /// The statement `sql` (a text that lives as long as the program) kept
  /// prepared; null with SQLite's code in `rc` when it cannot be prepared.
  sqlite3_stmt* Prepared(const char* sql, int& rc);
  /// Runs the statement `sql` kept prepared to its end; SQLite's code.
  int Run(const char* sql);

private:
  sqlite3* db_ = nullptr;
  bool readOnly_ = false;
  dev_t device_ = 0; // the file db_ has open
  ino_t inode_ = 0;
  std::vector<std::pair<const char*, sqlite3_stmt*>> statements_;
};

#endif
