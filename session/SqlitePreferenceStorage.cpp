#include "SqlitePreferenceStorage.h"

#include "ZEQString.h"
#include "ZEQSysPreferenceRepository.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <sys/stat.h>

namespace {
// Waiting this long for another host's transaction keeps two hosts that
// share the folder from failing each other's saves.
constexpr int BusyTimeoutMilliseconds = 5000;

const char* const TableColumns = " preference ("
                                 " key TEXT PRIMARY KEY NOT NULL,"
                                 " text TEXT,"
                                 " integers TEXT,"
                                 " CHECK ((text IS NULL) <> (integers IS NULL)))";
const std::string CreateTable = std::string("CREATE TABLE IF NOT EXISTS") + TableColumns;
// The definition SQLite keeps for the table CreateTable makes. A table of
// that name defined otherwise (a view, other columns, other types) would
// refuse every save, so Load takes it for damage.
const std::string TableDefinition = std::string("CREATE TABLE") + TableColumns;

const char* const Upsert =
    "INSERT INTO preference (key, text, integers) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET text = excluded.text, integers = excluded.integers";

/// Closes the connection, whatever happens.
struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close_v2(db); }
  std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

/// Finalizes the statement, whatever happens.
struct Statement {
  sqlite3_stmt* statement = nullptr;
  ~Statement() { sqlite3_finalize(statement); }
};

enum class ReadResult { Done, Damaged, Failed };

bool IsDamage(int rc) {
  int primary = rc & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

std::string IntegersText(const std::vector<int>& integers) {
  std::string text;
  for (std::size_t i = 0; i < integers.size(); ++i) {
    if (i > 0)
      text += ' ';
    text += std::to_string(integers[i]);
  }
  return text;
}

// "1 2 3" back into integers; false for anything else, the empty text
// included (a stored array has at least one element).
bool ParseIntegers(const std::string& text, std::vector<int>& integers) {
  std::istringstream in(text);
  long long value;
  while (in >> value) {
    if (value < INT32_MIN || value > INT32_MAX)
      return false;
    integers.push_back(static_cast<int>(value));
  }
  return in.eof() && !integers.empty();
}

ReadResult ReadAll(sqlite3* db, ZEQPreferenceValues& values, std::string& why) {
  auto fail = [&](int rc) {
    why = sqlite3_errmsg(db);
    return IsDamage(rc) ? ReadResult::Damaged : ReadResult::Failed;
  };
  Statement check;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check.statement, nullptr);
  if (rc != SQLITE_OK)
    return fail(rc);
  rc = sqlite3_step(check.statement);
  if (rc != SQLITE_ROW)
    return fail(rc);
  const unsigned char* verdict = sqlite3_column_text(check.statement, 0);
  if (!verdict || std::strcmp(reinterpret_cast<const char*>(verdict), "ok") != 0) {
    why = "the integrity check failed";
    return ReadResult::Damaged;
  }

  Statement tables;
  rc = sqlite3_prepare_v2(db,
                          "SELECT count(*), count(CASE WHEN name = 'preference' THEN 1 END),"
                          " count(CASE WHEN type = 'table' AND name = 'preference' AND sql = ?1"
                          " THEN 1 END) FROM sqlite_master",
                          -1, &tables.statement, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_bind_text(tables.statement, 1, TableDefinition.c_str(), -1, SQLITE_STATIC);
  if (rc != SQLITE_OK || (rc = sqlite3_step(tables.statement)) != SQLITE_ROW)
    return fail(rc);
  if (sqlite3_column_int(tables.statement, 0) == 0)
    return ReadResult::Done; // a new, empty database
  if (sqlite3_column_int(tables.statement, 2) == 0) {
    why = sqlite3_column_int(tables.statement, 1) == 0 ? "it holds no preferences"
                                                       : "its preference table is not the host's";
    return ReadResult::Damaged;
  }

  Statement rows;
  rc = sqlite3_prepare_v2(db, "SELECT key, text, integers FROM preference", -1, &rows.statement,
                          nullptr);
  if (rc != SQLITE_OK) {
    why = sqlite3_errmsg(db);
    return ReadResult::Damaged; // the table is not ours
  }
  while ((rc = sqlite3_step(rows.statement)) == SQLITE_ROW) {
    if (sqlite3_column_type(rows.statement, 0) != SQLITE_TEXT) {
      why = "a key is not a text";
      return ReadResult::Damaged;
    }
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(rows.statement, 0)),
                    static_cast<std::size_t>(sqlite3_column_bytes(rows.statement, 0)));
    const bool isText = sqlite3_column_type(rows.statement, 1) != SQLITE_NULL;
    const int column = isText ? 1 : 2;
    const unsigned char* raw = sqlite3_column_text(rows.statement, column);
    std::string text(raw ? reinterpret_cast<const char*>(raw) : "",
                     static_cast<std::size_t>(sqlite3_column_bytes(rows.statement, column)));
    if (isText) {
      // Every byte, a NUL included: a C string would drop what follows it.
      values[key] = ZEQPreferenceValue::OfText(ZEQUnicodeString(ZEQString(std::move(text))));
      continue;
    }
    std::vector<int> integers;
    if (!ParseIntegers(text, integers)) {
      why = "the integers of a key are unreadable";
      return ReadResult::Damaged;
    }
    values[key] = ZEQPreferenceValue::OfIntegers(std::move(integers));
  }
  if (rc != SQLITE_DONE)
    return fail(rc);
  return ReadResult::Done;
}
} // namespace

bool SqlitePreferenceStorage::IsPlainFileName(const std::string& name) {
  if (name.empty() || name.front() == '.' || name.size() > 200)
    return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
      return false;
  return true;
}

std::unique_ptr<SqlitePreferenceStorage>
SqlitePreferenceStorage::Make(const std::string& folder, const std::string& name, Warn warn) {
  // The host refuses such names already; the path is built here, so check again.
  if (!IsPlainFileName(name) || !ZEQSysPreferenceRepository::IsValidName(name.c_str()))
    return nullptr;
  return std::unique_ptr<SqlitePreferenceStorage>(
      new SqlitePreferenceStorage(folder, name, std::move(warn)));
}

SqlitePreferenceStorage::SqlitePreferenceStorage(std::string folder, std::string name, Warn warn)
    : folder_(std::move(folder)), name_(std::move(name)), warn_(std::move(warn)) {
  path_ = (std::filesystem::path(folder_) / (name_ + ".sqlite3")).string();
}

bool SqlitePreferenceStorage::Load(ZEQPreferenceValues& values) {
  values.clear();
  struct stat info;
  if (stat(path_.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      return true; // nothing saved yet
    warn_("cannot read the preferences " + path_ + ": " + std::strerror(errno) + "; " + name_ +
          " starts empty");
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    MoveAside("it is not a file");
    return true;
  }
  Connection connection;
  // Read-write when possible, so that SQLite can roll back a transaction an
  // interrupted host left behind; read-only when that is all the file allows.
  int rc = sqlite3_open_v2(path_.c_str(), &connection.db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(connection.db);
    connection.db = nullptr;
    rc = sqlite3_open_v2(path_.c_str(), &connection.db, SQLITE_OPEN_READONLY, nullptr);
  }
  if (rc != SQLITE_OK) {
    warn_("cannot open the preferences " + path_ + ": " + connection.Error() + "; " + name_ +
          " starts empty");
    return false;
  }
  sqlite3_busy_timeout(connection.db, BusyTimeoutMilliseconds);
  std::string why;
  ReadResult result = ReadAll(connection.db, values, why);
  sqlite3_close_v2(connection.db);
  connection.db = nullptr;
  if (result == ReadResult::Done)
    return true;
  values.clear();
  if (result == ReadResult::Damaged) {
    MoveAside(why);
    return true;
  }
  warn_("cannot read the preferences " + path_ + ": " + why + "; " + name_ + " starts empty");
  return false;
}

void SqlitePreferenceStorage::MoveAside(const std::string& why) {
  std::string target;
  for (int n = 1; n < 1000; ++n) {
    std::string candidate = path_ + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
    struct stat info;
    if (lstat(candidate.c_str(), &info) != 0 && errno == ENOENT) {
      target = candidate;
      break;
    }
  }
  std::string problem = "the preferences " + path_ + " are damaged (" + why + ")";
  if (target.empty() || std::rename(path_.c_str(), target.c_str()) != 0) {
    std::string reason = target.empty() ? "no free name" : std::strerror(errno);
    warn_(problem + " and cannot be moved aside: " + reason + "; " + name_ + " starts empty");
    return;
  }
  // A journal left beside the file belongs to it; it must not meet a new file.
  std::rename((path_ + "-journal").c_str(), (target + "-journal").c_str());
  warn_(problem + "; moved aside to " + target + "; " + name_ + " starts empty");
}

void SqlitePreferenceStorage::WarnSaveFailed(const std::string& why) {
  if (saveFailureWarned_)
    return;
  saveFailureWarned_ = true;
  warn_("cannot save the preferences " + path_ + ": " + why +
        "; the changes are kept and saved at the next save");
}

bool SqlitePreferenceStorage::Save(const ZEQPreferenceValues& changed) {
  if (changed.empty())
    return true;
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) {
    WarnSaveFailed("cannot make the folder: " + error.message());
    return false;
  }
  Connection connection;
  int rc = sqlite3_open_v2(path_.c_str(), &connection.db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    WarnSaveFailed(connection.Error());
    return false;
  }
  sqlite3_busy_timeout(connection.db, BusyTimeoutMilliseconds);
  auto exec = [&](const char* sql) {
    return sqlite3_exec(connection.db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  };
  bool began = false;
  bool done = exec("PRAGMA synchronous = FULL") && (began = exec("BEGIN IMMEDIATE")) &&
              exec(CreateTable.c_str());
  if (done) {
    Statement upsert;
    done = sqlite3_prepare_v2(connection.db, Upsert, -1, &upsert.statement, nullptr) == SQLITE_OK;
    for (auto it = changed.begin(); done && it != changed.end(); ++it) {
      const ZEQPreferenceValue& value = it->second;
      std::string text = value.kind == ZEQPreferenceValue::Text ? value.text.ConvertToString().Std()
                                                                : IntegersText(value.integers);
      sqlite3_bind_text(upsert.statement, 1, it->first.data(), static_cast<int>(it->first.size()),
                        SQLITE_TRANSIENT);
      const int column = value.kind == ZEQPreferenceValue::Text ? 2 : 3;
      sqlite3_bind_null(upsert.statement, column == 2 ? 3 : 2);
      sqlite3_bind_text(upsert.statement, column, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
      done = sqlite3_step(upsert.statement) == SQLITE_DONE;
      sqlite3_reset(upsert.statement);
    }
  }
  if (done)
    done = exec("COMMIT");
  if (!done) {
    std::string why = connection.Error();
    if (began)
      exec("ROLLBACK");
    WarnSaveFailed(why);
    return false;
  }
  saveFailureWarned_ = false;
  return true;
}
