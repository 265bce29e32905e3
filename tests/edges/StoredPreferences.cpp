// SPDX-License-Identifier: Apache-2.0
#include "StoredPreferences.h"

#include <sqlite3.h>

#include <stdexcept>

namespace zeq_edges {

const char* const RepositoryFile = "ROQImpactCombo.sqlite3";

namespace {
class Database {
public:
  explicit Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
      Fail("cannot open " + path);
    // Waits up to 5000 ms for a lock held by another connection instead of failing with
    // SQLITE_BUSY at once.
    sqlite3_busy_timeout(db_, 5000);
  }
  ~Database() { sqlite3_close_v2(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* Handle() const { return db_; }
  [[noreturn]] void Fail(const std::string& what) const {
    // The handle stays null when SQLite could not allocate it, and then there is no connection to
    // ask for a message.
    throw std::runtime_error(what + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
  }

private:
  sqlite3* db_ = nullptr;
};

// Declare it after its Database: locals are destroyed in reverse order, so the statement is
// finalized before the connection is closed.
class Statement {
public:
  Statement(const Database& db, const char* sql) {
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &statement_, nullptr) != SQLITE_OK)
      db.Fail(sql);
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* Get() const { return statement_; }

private:
  sqlite3_stmt* statement_ = nullptr;
};

// Takes the length from SQLite rather than from a terminator, so NUL bytes inside a value survive.
// SQL NULL and a zero-length blob both give a null pointer, which becomes an empty string.
std::string Bytes(sqlite3_stmt* statement, int column) {
  const void* data = sqlite3_column_blob(statement, column);
  int size = sqlite3_column_bytes(statement, column);
  return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
              : std::string();
}
} // namespace

void ExecuteSql(const std::string& path, const std::string& sql) {
  Database db(path);
  if (sqlite3_exec(db.Handle(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    db.Fail(sql);
}

void StoreRawText(const std::string& path, const std::string& key, const std::string& bytes,
                  bool asBlob) {
  Database db(path);
  // Clearing integers leaves the text as the row's one value. An UPDATE adds no row, so the key
  // must already be stored.
  Statement update(db, "UPDATE preference SET text = ?2, integers = NULL WHERE key = ?1");
  sqlite3_bind_text(update.Get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (asBlob)
    sqlite3_bind_blob(update.Get(), 2, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
  else
    sqlite3_bind_text(update.Get(), 2, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
  if (sqlite3_step(update.Get()) != SQLITE_DONE)
    db.Fail("cannot store " + key);
  // An UPDATE that matches no row still ends with SQLITE_DONE; only the count of changed rows
  // reveals a missing key.
  if (sqlite3_changes(db.Handle()) != 1)
    throw std::runtime_error("no key " + key + " to overwrite in " + path);
}

std::map<std::string, std::string> ReadStored(const std::string& path) {
  Database db(path);
  // coalesce takes text when it is not NULL and integers otherwise, so each key yields one value
  // whichever column holds it.
  Statement rows(db, "SELECT key, coalesce(text, integers) FROM preference");
  std::map<std::string, std::string> values;
  int rc;
  while ((rc = sqlite3_step(rows.Get())) == SQLITE_ROW)
    values[Bytes(rows.Get(), 0)] = Bytes(rows.Get(), 1);
  // The loop ends on anything but a row, so an error partway through must be told apart from the
  // normal end, or a partial map would pass for the whole table.
  if (rc != SQLITE_DONE)
    db.Fail("cannot read " + path);
  return values;
}

} // namespace zeq_edges
