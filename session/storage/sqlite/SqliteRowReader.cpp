// SPDX-License-Identifier: Apache-2.0
#include "SqliteRowReader.h"

#include "StoredIntegers.h"
#include "ZEQString.h"
#include "ZEQSysPreferenceRepository.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {
const char* const TableColumns = " preference ("
                                 " key TEXT PRIMARY KEY NOT NULL,"
                                 " text TEXT,"
                                 " integers TEXT,"
                                 " CHECK ((text IS NULL) <> (integers IS NULL)))";
const std::string CreateTableText = std::string("CREATE TABLE IF NOT EXISTS") + TableColumns;
// The definition SQLite keeps for the table CreateTable makes. A table of
// that name defined otherwise (a view, other columns, other types) would
// refuse every save, so Load takes it for damage.
const std::string TableDefinition = std::string("CREATE TABLE") + TableColumns;
// The index SQLite makes for the table's key; the only other entry of a
// schema the host made.
const char* const KeyIndex = "sqlite_autoindex_preference_1";

// Each row's types only, and a number stored in a column as its text: a
// text or blob is measured and read through a blob handle, so that none of
// it is loaded before its size is known.
const char* const Rows =
    "SELECT rowid, typeof(key), typeof(text), typeof(integers),"
    " CASE WHEN typeof(text) IN ('integer', 'real') THEN CAST(text AS TEXT) END,"
    " CASE WHEN typeof(integers) IN ('integer', 'real') THEN CAST(integers AS TEXT) END"
    " FROM preference";
// The same with the values themselves: for a file no larger than the limit,
// whose every value is therefore within it.
const char* const RowsWithValues =
    "SELECT rowid, typeof(key), typeof(text), typeof(integers),"
    " CASE WHEN typeof(text) IN ('integer', 'real') THEN CAST(text AS TEXT) END,"
    " CASE WHEN typeof(integers) IN ('integer', 'real') THEN CAST(integers AS TEXT) END,"
    " key, text, integers"
    " FROM preference";

// The row the key's index leads to, through the index alone.
const char* const KeyLookup =
    "SELECT rowid FROM preference INDEXED BY sqlite_autoindex_preference_1 WHERE key = ?1";

/// Finalizes the statement, whatever happens.
struct Statement {
  sqlite3_stmt* statement = nullptr;
  ~Statement() { sqlite3_finalize(statement); }
};

/// Resets a statement kept prepared, whatever happens, so that it holds no
/// read open.
struct Reset {
  sqlite3_stmt* statement;
  ~Reset() { sqlite3_reset(statement); }
};

std::string Column(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

/// The size of the database file as the connection's transaction sees it;
/// -1 when it cannot be told.
sqlite3_int64 FileBytes(sqlite3* db) {
  sqlite3_file* file = nullptr;
  sqlite3_int64 bytes = -1;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      !file->pMethods || file->pMethods->xFileSize(file, &bytes) != SQLITE_OK)
    return -1;
  return bytes;
}

/// One column of the preference table, read row by row through one blob
/// handle: its size is known before any of it is read.
class ColumnReader {
public:
  ColumnReader(sqlite3* db, const char* column) : db_(db), column_(column) {}
  ~ColumnReader() { sqlite3_blob_close(blob_); }
  ColumnReader(const ColumnReader&) = delete;
  ColumnReader& operator=(const ColumnReader&) = delete;

  /// Moves to `row`, whose value in the column must be a text or a blob.
  int Seek(sqlite3_int64 row) {
    int rc = blob_ ? sqlite3_blob_reopen(blob_, row)
                   : sqlite3_blob_open(db_, "main", "preference", column_, row, 0, &blob_);
    if (rc != SQLITE_OK) {
      // A handle that failed to move cannot move again.
      sqlite3_blob_close(blob_);
      blob_ = nullptr;
    }
    return rc;
  }
  std::size_t Bytes() const { return static_cast<std::size_t>(sqlite3_blob_bytes(blob_)); }
  int Read(std::string& bytes) const {
    bytes.resize(Bytes());
    return sqlite3_blob_read(blob_, bytes.data(), static_cast<int>(bytes.size()), 0);
  }

private:
  sqlite3* db_;
  const char* column_;
  sqlite3_blob* blob_ = nullptr;
};
} // namespace

/// The rows of one read, each key and value taken with the rows (a file
/// within the limit) or measured through a blob handle first.
class SqliteRowReader::Row {
public:
  Row(sqlite3* db, sqlite3_stmt* rows, bool withValues, const Oversize& oversize)
      : db_(db), rows_(rows), withValues_(withValues), oversize_(oversize) {}

  /// The key of the row; SQLITE_TOOBIG when it is left out for its size.
  int Key(std::string& key) {
    if (withValues_)
      return Held(0, key);
    int got = keys_.Seek(sqlite3_column_int64(rows_, 0));
    if (got == SQLITE_OK && keys_.Bytes() > ZEQSysPreferenceRepository::MaxTextBytes) {
      oversize_(std::string(), keys_.Bytes());
      return SQLITE_TOOBIG;
    }
    if (got == SQLITE_OK && !Take(keys_.Bytes()))
      return SQLITE_FULL;
    return got == SQLITE_OK ? keys_.Read(key) : got;
  }
  /// The value of the row's text (or integers) column, a text, a blob or a
  /// number, in `read`: in the row itself where the values come with the
  /// rows (valid until the next step, so that a long text is not copied once
  /// more before it is decoded), else in `bytes`. SQLITE_TOOBIG when it is
  /// left out for its size.
  int Value(bool isText, const std::string& key, std::string& bytes, std::string_view& read) {
    const int column = isText ? 0 : 1;
    const std::string type = Column(rows_, 2 + column);
    if (type == "integer" || type == "real") {
      bytes = Column(rows_, 4 + column);
      read = bytes;
      return SQLITE_OK;
    }
    if (withValues_) {
      const void* data = sqlite3_column_blob(rows_, 7 + column);
      read = std::string_view(data ? static_cast<const char*>(data) : "",
                              static_cast<std::size_t>(sqlite3_column_bytes(rows_, 7 + column)));
      return sqlite3_errcode(db_) == SQLITE_NOMEM ? SQLITE_NOMEM : SQLITE_OK;
    }
    ColumnReader& reader = isText ? texts_ : integers_;
    int code = reader.Seek(sqlite3_column_int64(rows_, 0));
    if (code != SQLITE_OK)
      return code;
    if (reader.Bytes() > ZEQSysPreferenceRepository::MaxTextBytes) {
      oversize_(key, reader.Bytes());
      return SQLITE_TOOBIG;
    }
    if (!Take(reader.Bytes()))
      return SQLITE_FULL;
    code = reader.Read(bytes);
    read = bytes;
    return code;
  }

private:
  // Whether `bytes` more are within what one store may hold, counted before
  // they are read.
  bool Take(std::size_t bytes) {
    if (bytes > SqliteRowReader::MostBytes - held_)
      return false;
    held_ += bytes;
    return true;
  }
  // The value of `column` (0 key, 1 text, 2 integers) as the row holds it.
  int Held(int column, std::string& into) const {
    const void* data = sqlite3_column_blob(rows_, 6 + column);
    into.assign(data ? static_cast<const char*>(data) : "",
                static_cast<std::size_t>(sqlite3_column_bytes(rows_, 6 + column)));
    return sqlite3_errcode(db_) == SQLITE_NOMEM ? SQLITE_NOMEM : SQLITE_OK;
  }

  sqlite3* db_;
  sqlite3_stmt* rows_;
  const bool withValues_;
  const Oversize& oversize_;
  std::size_t held_ = 0;
  ColumnReader keys_{db_, "key"}, texts_{db_, "text"}, integers_{db_, "integers"};
};

const char* const SqliteRowReader::Upsert =
    "INSERT INTO preference (key, text, integers) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET text = excluded.text, integers = excluded.integers";

const char* SqliteRowReader::CreateTable() {
  return CreateTableText.c_str();
}

SqliteRowReader::SqliteRowReader(sqlite3* db, Prepare prepare, Oversize oversize)
    : db_(db), prepare_(std::move(prepare)), oversize_(std::move(oversize)) {}

SqliteOutcome SqliteRowReader::Failure(int rc, std::string& why) const {
  why = sqlite3_errmsg(db_);
  return SqliteFailure(rc, db_);
}

SqliteOutcome SqliteRowReader::CheckIndexed(const std::string& key, sqlite3_int64 row,
                                            std::string& why) const {
  int rc = SQLITE_OK;
  sqlite3_stmt* lookup = prepare_(KeyLookup, rc);
  if (!lookup)
    return Failure(rc, why);
  const Reset done{lookup};
  sqlite3_bind_text(lookup, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  rc = sqlite3_step(lookup);
  if (rc == SQLITE_ROW && sqlite3_column_int64(lookup, 0) == row &&
      (rc = sqlite3_step(lookup)) == SQLITE_DONE)
    return SqliteOutcome::Done;
  if (rc != SQLITE_ROW && rc != SQLITE_DONE)
    return Failure(rc, why);
  why = "the index of its keys does not match its rows";
  return SqliteOutcome::Damaged;
}

SqliteOutcome SqliteRowReader::ReadAll(bool checkWhole, bool checkSchema,
                                       ZEQPreferenceValues& values,
                                       const ZEQPreferenceValues& previous, std::string& why,
                                       bool& table) {
  // Without, damage in what the rows below do not reach is left to the next
  // load or save.
  checkKeys_ = checkWhole;
  if (checkWhole) {
    const SqliteOutcome whole = CheckWhole(why);
    if (whole != SqliteOutcome::Done)
      return whole;
  }
  if (checkSchema) {
    const SqliteOutcome schema = CheckSchema(why, table);
    if (schema != SqliteOutcome::Done)
      return schema;
  }
  if (!table)
    return SqliteOutcome::Done;
  const SqliteOutcome read = ReadRows(values, previous, why);
  // A read of a long history fills the page cache with pages no later read
  // of it wants before they change: they are let go, not kept all session.
  constexpr sqlite3_int64 LongStore = sqlite3_int64(8) << 20;
  if (FileBytes(db_) > LongStore)
    sqlite3_db_release_memory(db_);
  return read;
}

SqliteOutcome SqliteRowReader::CheckWhole(std::string& why) const {
  int rc = SQLITE_OK;
  sqlite3_stmt* check = prepare_("PRAGMA quick_check", rc);
  if (!check)
    return Failure(rc, why);
  const Reset done{check};
  rc = sqlite3_step(check);
  if (rc != SQLITE_ROW)
    return Failure(rc, why);
  const unsigned char* verdict = sqlite3_column_text(check, 0);
  if (!verdict || std::strcmp(reinterpret_cast<const char*>(verdict), "ok") != 0) {
    why = "the integrity check failed";
    return SqliteOutcome::Damaged;
  }
  return SqliteOutcome::Done;
}

/// Whether the schema is the one the host makes (`why` says how it is not),
/// and whether it holds the table yet: a new database is empty.
SqliteOutcome SqliteRowReader::CheckSchema(std::string& why, bool& table) const {
  Statement encoding;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA encoding", -1, &encoding.statement, nullptr);
  if (rc != SQLITE_OK || (rc = sqlite3_step(encoding.statement)) != SQLITE_ROW)
    return Failure(rc, why);
  Statement entries;
  rc = sqlite3_prepare_v2(db_, "SELECT type, name, tbl_name, sql FROM sqlite_master", -1,
                          &entries.statement, nullptr);
  if (rc != SQLITE_OK)
    return Failure(rc, why);
  table = false;
  std::string foreign;
  while ((rc = sqlite3_step(entries.statement)) == SQLITE_ROW) {
    const std::string type = Column(entries.statement, 0);
    const std::string name = Column(entries.statement, 1);
    const bool isNull = sqlite3_column_type(entries.statement, 3) == SQLITE_NULL;
    if (type == "table" && name == "preference") {
      if (isNull || Column(entries.statement, 3) != TableDefinition)
        foreign = foreign.empty() ? "its preference table is not the host's" : foreign;
      table = true;
    } else if (type == "index" && name == KeyIndex && isNull &&
               Column(entries.statement, 2) == "preference") {
      // The key's own index.
    } else if (name == "preference") {
      foreign = "its preference table is not the host's";
      table = true;
    } else if (foreign.empty()) {
      foreign = "it holds the " + type + " " + name + ", which is not the host's";
    }
  }
  if (rc != SQLITE_DONE)
    return Failure(rc, why);
  if (!table && foreign.empty())
    return SqliteOutcome::Done; // a new, empty database (with nothing beside)
  if (!table)
    foreign = "it holds no preferences";
  else if (foreign.empty() && Column(encoding.statement, 0) != "UTF-8")
    foreign = "its texts are not in UTF-8";
  if (foreign.empty())
    return SqliteOutcome::Done;
  why = foreign;
  return SqliteOutcome::Damaged;
}

SqliteOutcome SqliteRowReader::ReadRows(ZEQPreferenceValues& values,
                                        const ZEQPreferenceValues& previous, std::string& why) {
  // No value is larger than the file that holds it: within the limit, the
  // values come with the rows, else each is measured before it is read.
  const sqlite3_int64 fileBytes = FileBytes(db_);
  const bool withValues = fileBytes >= 0 && static_cast<std::uint64_t>(fileBytes) <=
                                                ZEQSysPreferenceRepository::MaxTextBytes;
  int rc = SQLITE_OK;
  sqlite3_stmt* rows = prepare_(withValues ? RowsWithValues : Rows, rc);
  if (!rows)
    return Failure(rc, why);
  const Reset done{rows};
  Row row(db_, rows, withValues, oversize_);
  std::string key, bytes;
  std::string_view read;
  std::size_t count = 0;
  const auto tooMuch = [&why] {
    why = "it holds more than a store may (" + std::to_string(MostRows) + " keys, " +
          std::to_string(MostBytes >> 20) + " MiB); it is left as it is";
    return SqliteOutcome::Failed;
  };
  while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
    if (++count > MostRows)
      return tooMuch();
    if (Column(rows, 1) != "text") {
      why = "a key is not a text";
      return SqliteOutcome::Damaged;
    }
    int got = row.Key(key);
    if (got == SQLITE_TOOBIG)
      continue;
    if (got == SQLITE_FULL)
      return tooMuch();
    if (got != SQLITE_OK)
      return Failure(got, why);
    // A key the table holds twice, or one its index does not lead to, is
    // damage the quick check does not see: a save would add a second row.
    if (values.count(key) != 0) {
      why = "two rows hold the key " + key;
      return SqliteOutcome::Damaged;
    }
    if (checkKeys_) {
      const SqliteOutcome indexed = CheckIndexed(key, sqlite3_column_int64(rows, 0), why);
      if (indexed != SqliteOutcome::Done)
        return indexed;
    }
    const bool isText = Column(rows, 2) != "null";
    if (!isText && Column(rows, 3) == "null") {
      why = "the integers of a key are unreadable";
      return SqliteOutcome::Damaged;
    }
    got = row.Value(isText, key, bytes, read);
    if (got == SQLITE_TOOBIG)
      continue;
    if (got == SQLITE_FULL)
      return tooMuch();
    if (got != SQLITE_OK)
      return Failure(got, why);
    if (isText) {
      // Every byte, a NUL included (a C string would drop what follows it).
      auto known = previous.find(key);
      if (known != previous.end() && known->second.kind == ZEQPreferenceValue::Text &&
          zeq_utf::EqualsUtf8(known->second.text.View(), read.data(), read.size()))
        values[key] = known->second;
      else
        values[key] =
            ZEQPreferenceValue::OfText(ZEQUnicodeString::FromUtf8(read.data(), read.size()));
      continue;
    }
    std::vector<int> numbers;
    if (!StoredIntegers::Parse(std::string(read), numbers)) {
      why = "the integers of a key are unreadable";
      return SqliteOutcome::Damaged;
    }
    values[key] = ZEQPreferenceValue::OfIntegers(std::move(numbers));
  }
  return rc == SQLITE_DONE ? SqliteOutcome::Done : Failure(rc, why);
}
