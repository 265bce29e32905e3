// SPDX-License-Identifier: Apache-2.0
#include "SqliteConnection.h"

namespace {
/// Resets a statement kept prepared, whatever happens, so that it holds no
/// read open.
struct Reset {
  sqlite3_stmt* statement;
  ~Reset() { sqlite3_reset(statement); }
};

/// Turns off, for the connection, everything by which a file could make the
/// host run code of its own: triggers, views, and functions or virtual
/// tables named from its schema. SQLite's own checks against writes that
/// damage a file stay on.
bool Harden(sqlite3* db) {
  bool done = sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr) == SQLITE_OK &&
              sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) == SQLITE_OK;
#ifdef SQLITE_DBCONFIG_ENABLE_VIEW
  done = done && sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr) == SQLITE_OK;
#endif
#ifdef SQLITE_DBCONFIG_TRUSTED_SCHEMA
  done = done && sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) == SQLITE_OK;
#endif
  return done;
}
} // namespace

int SqliteConnection::Open(const std::string& path, bool write, Busy busy, void* context,
                           std::string& why) {
  Close();
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK && !write) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
  }
  // Before anything reads the file: the first read may have to wait.
  if (rc == SQLITE_OK)
    rc = sqlite3_busy_handler(db_, busy, context);
  if (rc == SQLITE_OK && !Harden(db_))
    rc = SQLITE_ERROR;
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  // The integrity check would check the table's CHECK rule by loading every
  // value whole, whatever its size; the reader checks each row itself, and
  // the host's own writes always keep the rule.
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(db_, "PRAGMA ignore_check_constraints = ON", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    Close();
    return rc;
  }
  readOnly_ = sqlite3_db_readonly(db_, "main") == 1;
  return SQLITE_OK;
}

void SqliteConnection::Close() {
  for (const auto& kept : statements_)
    sqlite3_finalize(kept.second);
  statements_.clear();
  sqlite3_close_v2(db_);
  db_ = nullptr;
  readOnly_ = false;
}

sqlite3_stmt* SqliteConnection::Prepared(const char* sql, int& rc) {
  for (const auto& kept : statements_)
    if (kept.first == sql) {
      rc = SQLITE_OK;
      return kept.second;
    }
  sqlite3_stmt* statement = nullptr;
  rc = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
  if (rc != SQLITE_OK)
    return nullptr;
  statements_.emplace_back(sql, statement);
  return statement;
}

int SqliteConnection::Run(const char* sql) {
  int rc = SQLITE_OK;
  sqlite3_stmt* statement = Prepared(sql, rc);
  if (!statement)
    return rc;
  const Reset done{statement};
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}
