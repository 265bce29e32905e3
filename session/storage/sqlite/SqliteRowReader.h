// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SQLITE_ROW_READER_H
#define ZEQ_HOST_SQLITE_ROW_READER_H

#include "SqliteOutcome.h"
#include "ZEQPreferenceStorage.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

/// Reads the host's preference table: one row per key, a text or an array
/// of integers ("1 2 3"), each value's type and size checked before any of
/// it is read, and the schema checked to be the one the host makes.
class SqliteRowReader {
public:
  /// A statement kept prepared on the connection; null with SQLite's code
  /// when it cannot be prepared.
  using Prepare = std::function<sqlite3_stmt*(const char* sql, int& rc)>;
  /// Receives the key of a value stored past the size limit (empty when the
  /// key itself is), and its size.
  using Oversize = std::function<void(const std::string& key, std::size_t bytes)>;

  /// The most keys, and bytes of keys and values, one store may hold: a
  /// store beyond is refused, not read, so that what one file costs is
  /// bounded and not only each value. The bytes leave room for a history
  /// of a million entries in its five keys, twice over.
  static constexpr std::size_t MostRows = 100000;
  static constexpr std::size_t MostBytes = std::size_t(256) << 20;

  /// What makes the table when the database holds none yet.
  static const char* CreateTable();
  /// Writes one key's value (?1 key, ?2 text, ?3 integers).
  static const char* const Upsert;

  SqliteRowReader(sqlite3* db, Prepare prepare, Oversize oversize);

  /// Reads every row into `values`, after SQLite's check of the whole file
  /// with `checkWhole`; the schema is checked again only with
  /// `checkSchema`, else `table` tells whether it holds the table. A text
  /// equal to the one `previous` holds under its key is taken from there,
  /// sharing its units. Not Done: `why` says what is wrong.
  SqliteOutcome ReadAll(bool checkWhole, bool checkSchema, ZEQPreferenceValues& values,
                        const ZEQPreferenceValues& previous, std::string& why, bool& table);

private:
  class Row;

  SqliteOutcome Failure(int rc, std::string& why) const;
  /// Whether the key's index leads to `row` and to it alone.
  SqliteOutcome CheckIndexed(const std::string& key, sqlite3_int64 row, std::string& why) const;
  SqliteOutcome CheckWhole(std::string& why) const;
  SqliteOutcome CheckSchema(std::string& why, bool& table) const;
  SqliteOutcome ReadRows(ZEQPreferenceValues& values, const ZEQPreferenceValues& previous,
                         std::string& why);

  sqlite3* db_;
  Prepare prepare_;
  Oversize oversize_;
  bool checkKeys_ = false; // each key is looked up through its index too
};

#endif
