// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SQLITE_OUTCOME_H
#define ZEQ_HOST_SQLITE_OUTCOME_H

#include <sqlite3.h>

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

#endif
