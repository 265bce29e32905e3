// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SQLITE_OUTCOME_H
#define ZEQ_HOST_SQLITE_OUTCOME_H

#include <sqlite3.h>

#include <cstring>

/// How a read or a transaction of the SQLite store ended: done, failed on a
/// file that is damaged (to be moved aside), or failed otherwise (a lock, a
/// full disk: to be tried again).
enum class SqliteOutcome { Done, Damaged, Failed };

/// The outcome of SQLite's code `rc` when it is not SQLITE_OK.
inline SqliteOutcome SqliteFailure(int rc) {
  const int primary = rc & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT
             ? SqliteOutcome::Damaged
             : SqliteOutcome::Failed;
}

/// The same, with the connection's message: a header SQLite cannot read
/// ("unsupported file format", a plain error) is damage too.
inline SqliteOutcome SqliteFailure(int rc, sqlite3* db) {
  if (db && (rc & 0xFF) == SQLITE_ERROR &&
      std::strcmp(sqlite3_errmsg(db), "unsupported file format") == 0)
    return SqliteOutcome::Damaged;
  return SqliteFailure(rc);
}

#endif
