// SPDX-License-Identifier: Apache-2.0
#include "SqlitePreferenceStorage.h"

#include "ZEQString.h"
#include "ZEQSysPreferenceRepository.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A wait longer than this is told to the user, once: it is no longer the
// moment another host takes to save.
constexpr std::chrono::milliseconds NoticeAfter(250);
constexpr std::chrono::milliseconds PollEvery(2);

// The settings folder and its files are the user's alone.
constexpr mode_t FolderMode = 0700;
constexpr mode_t FileMode = 0600;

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
// The index SQLite makes for the table's key; the only other entry of a
// schema the host made.
const char* const KeyIndex = "sqlite_autoindex_preference_1";

const char* const Upsert =
    "INSERT INTO preference (key, text, integers) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET text = excluded.text, integers = excluded.integers";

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
  const char* at = text.c_str();
  const char* const end = at + text.size();
  for (;;) {
    while (at < end && std::isspace(static_cast<unsigned char>(*at)))
      ++at;
    if (at == end)
      return !integers.empty();
    char* next = nullptr;
    errno = 0;
    const long long value = std::strtoll(at, &next, 10);
    if (next == at || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
      return false;
    integers.push_back(static_cast<int>(value));
    at = next;
  }
}

/// Receives the key of a value stored past the size limit (empty when the
/// key itself is), and its size.
using Oversize = std::function<void(const std::string& key, std::size_t bytes)>;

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

std::string Column(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

/// Whether the schema is the one the host makes (`why` says how it is not),
/// and whether it holds the table yet: a new database is empty.
ReadResult CheckSchema(sqlite3* db, std::string& why, bool& table) {
  Statement encoding;
  int rc = sqlite3_prepare_v2(db, "PRAGMA encoding", -1, &encoding.statement, nullptr);
  if (rc != SQLITE_OK || (rc = sqlite3_step(encoding.statement)) != SQLITE_ROW) {
    why = sqlite3_errmsg(db);
    return IsDamage(rc) ? ReadResult::Damaged : ReadResult::Failed;
  }
  Statement entries;
  rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master", -1,
                          &entries.statement, nullptr);
  if (rc != SQLITE_OK) {
    why = sqlite3_errmsg(db);
    return IsDamage(rc) ? ReadResult::Damaged : ReadResult::Failed;
  }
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
  if (rc != SQLITE_DONE) {
    why = sqlite3_errmsg(db);
    return IsDamage(rc) ? ReadResult::Damaged : ReadResult::Failed;
  }
  if (!table && foreign.empty())
    return ReadResult::Done; // a new, empty database (with nothing beside)
  if (!table)
    foreign = "it holds no preferences";
  else if (foreign.empty() && Column(encoding.statement, 0) != "UTF-8")
    foreign = "its texts are not in UTF-8";
  if (foreign.empty())
    return ReadResult::Done;
  why = foreign;
  return ReadResult::Damaged;
}

/// Gives a statement kept prepared on the connection; null with SQLite's
/// code when it cannot be prepared.
using Prepare = std::function<sqlite3_stmt*(const char* sql, int& rc)>;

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

/// Reads every row into `values`, after SQLite's check of the whole file
/// with `checkWhole`; the schema is checked again only with `checkSchema`,
/// else `table` tells whether it holds the table. A text equal to the one
/// `previous` holds under its key is taken from there, sharing its units: a
/// save that reads back what it holds keeps one copy of each text.
ReadResult ReadAll(sqlite3* db, const Prepare& prepare, bool checkWhole, bool checkSchema,
                   ZEQPreferenceValues& values, const ZEQPreferenceValues& previous,
                   std::string& why, const Oversize& oversize, bool& table) {
  auto fail = [&](int rc) {
    why = sqlite3_errmsg(db);
    return IsDamage(rc) ? ReadResult::Damaged : ReadResult::Failed;
  };
  int rc = SQLITE_OK;
  if (!checkWhole) {
    // Damage in what the rows below do not reach is left to the next load
    // or save.
  } else if (sqlite3_stmt* check = prepare("PRAGMA quick_check", rc)) {
    const Reset done{check};
    rc = sqlite3_step(check);
    if (rc != SQLITE_ROW)
      return fail(rc);
    const unsigned char* verdict = sqlite3_column_text(check, 0);
    if (!verdict || std::strcmp(reinterpret_cast<const char*>(verdict), "ok") != 0) {
      why = "the integrity check failed";
      return ReadResult::Damaged;
    }
  } else {
    return fail(rc);
  }
  if (checkSchema) {
    const ReadResult schema = CheckSchema(db, why, table);
    if (schema != ReadResult::Done)
      return schema;
  }
  if (!table)
    return ReadResult::Done;

  // No value is larger than the file that holds it: within the limit, the
  // values come with the rows, else each is measured through a blob handle
  // before it is read.
  const sqlite3_int64 fileBytes = FileBytes(db);
  const bool withValues = fileBytes >= 0 && static_cast<std::uint64_t>(fileBytes) <=
                                                ZEQSysPreferenceRepository::MaxTextBytes;
  sqlite3_stmt* rows = prepare(withValues ? RowsWithValues : Rows, rc);
  if (!rows)
    return fail(rc);
  const Reset done{rows};
  ColumnReader keys(db, "key"), texts(db, "text"), integers(db, "integers");
  std::string key, bytes;
  // The value of `column` (0 key, 1 text, 2 integers) as the row holds it.
  auto held = [&](int column, std::string& into) {
    const void* data = sqlite3_column_blob(rows, 6 + column);
    into.assign(data ? static_cast<const char*>(data) : "",
                static_cast<std::size_t>(sqlite3_column_bytes(rows, 6 + column)));
    return sqlite3_errcode(db) == SQLITE_NOMEM ? SQLITE_NOMEM : SQLITE_OK;
  };
  // The value read last: in the row itself where the values come with the
  // rows (valid until the next step; a long text is not copied once more
  // before it is decoded), else in `bytes`.
  std::string_view read;
  // Reads the value of `column` (a text, a blob or a number) into `read`;
  // false when it is left out for its size.
  auto value = [&](ColumnReader& reader, int column, const std::string& named) -> int {
    const std::string type = Column(rows, 2 + column);
    if (type == "integer" || type == "real") {
      bytes = Column(rows, 4 + column);
      read = bytes;
      return SQLITE_OK;
    }
    if (withValues) {
      const void* data = sqlite3_column_blob(rows, 7 + column);
      read = std::string_view(data ? static_cast<const char*>(data) : "",
                              static_cast<std::size_t>(sqlite3_column_bytes(rows, 7 + column)));
      return sqlite3_errcode(db) == SQLITE_NOMEM ? SQLITE_NOMEM : SQLITE_OK;
    }
    const sqlite3_int64 row = sqlite3_column_int64(rows, 0);
    int code = reader.Seek(row);
    if (code != SQLITE_OK)
      return code;
    if (reader.Bytes() > ZEQSysPreferenceRepository::MaxTextBytes) {
      oversize(named, reader.Bytes());
      return SQLITE_TOOBIG;
    }
    code = reader.Read(bytes);
    read = bytes;
    return code;
  };
  while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
    if (Column(rows, 1) != "text") {
      why = "a key is not a text";
      return ReadResult::Damaged;
    }
    int got = SQLITE_OK;
    if (withValues) {
      got = held(0, key);
    } else {
      got = keys.Seek(sqlite3_column_int64(rows, 0));
      if (got == SQLITE_OK && keys.Bytes() > ZEQSysPreferenceRepository::MaxTextBytes) {
        oversize(std::string(), keys.Bytes());
        continue;
      }
      if (got == SQLITE_OK)
        got = keys.Read(key);
    }
    if (got != SQLITE_OK)
      return fail(got);
    const bool isText = Column(rows, 2) != "null";
    if (!isText && Column(rows, 3) == "null") {
      why = "the integers of a key are unreadable";
      return ReadResult::Damaged;
    }
    got = isText ? value(texts, 0, key) : value(integers, 1, key);
    if (got == SQLITE_TOOBIG)
      continue;
    if (got != SQLITE_OK)
      return fail(got);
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
    if (!ParseIntegers(std::string(read), numbers)) {
      why = "the integers of a key are unreadable";
      return ReadResult::Damaged;
    }
    values[key] = ZEQPreferenceValue::OfIntegers(std::move(numbers));
  }
  if (rc != SQLITE_DONE)
    return fail(rc);
  return ReadResult::Done;
}

// True when `name`, every byte of it, can be a file name in the folder and
// not a hidden one.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name.front() == '.' || name.size() > 200)
    return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
      return false;
  return true;
}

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

/// The bits of `mode` others have, as "0755" would show them.
std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}
} // namespace

/// The bounded wait for other processes' locks during one load or save: the
/// lock file's, then SQLite's.
class SqlitePreferenceStorage::LockWait {
public:
  explicit LockWait(SqlitePreferenceStorage& storage)
      : storage_(storage), start_(std::chrono::steady_clock::now()),
        heldBefore_(storage.lockSeenHeld_) {
    storage_.wait_ = this;
  }
  ~LockWait() {
    storage_.wait_ = nullptr;
    // A wait that ended without the lock is not made again until the lock
    // is seen free: a session does not wait the whole time at each save.
    if (spent_)
      storage_.lockSeenHeld_ = true;
  }
  LockWait(const LockWait&) = delete;
  LockWait& operator=(const LockWait&) = delete;

  /// Waits a moment; false once the whole wait is spent or cancelled.
  bool Again() {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    if (!storage_.waiting_ || storage_.lockSeenHeld_ ||
        elapsed >= std::chrono::milliseconds(storage_.waitMilliseconds_)) {
      spent_ = true;
      return false;
    }
    if (!storage_.waitTold_ && elapsed >= NoticeAfter) {
      storage_.waitTold_ = true;
      storage_.warn_("the preferences " + storage_.path_ +
                     " are in use by another program; waiting for it (at most " +
                     Duration(storage_.waitMilliseconds_) + ")");
    }
    if (storage_.hook_) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
      if (!storage_.hook_({storage_.path_, static_cast<int>(waited), storage_.waitMilliseconds_})) {
        spent_ = true;
        cancelled_ = true;
        return false;
      }
    }
    std::this_thread::sleep_for(PollEvery);
    return true;
  }

  /// What a wait that ended without the lock adds to the reason; empty when
  /// it did not end so.
  std::string Said() const {
    if (!spent_)
      return std::string();
    if (cancelled_)
      return " (the wait was cancelled)";
    if (!storage_.waiting_)
      return std::string();
    if (heldBefore_)
      return " (held at the last wait already; not waited for until it is seen free)";
    return " (waited " + Duration(storage_.waitMilliseconds_) + ")";
  }

  static std::string Duration(int milliseconds) {
    return milliseconds % 1000 == 0 ? std::to_string(milliseconds / 1000) + " s"
                                    : std::to_string(milliseconds) + " ms";
  }

  /// Takes the lock file's lock, with `make` making the folder when it is
  /// missing; false with `why` set when it is held past the wait or cannot
  /// be had.
  bool Lock(std::string& why, bool make) {
    const std::string path = storage_.path_ + ".lock";
    while (true) {
      int fd = storage_.LockFile();
      if (fd < 0 && errno == ENOENT && make) {
        make = false;
        if (!storage_.MakeFolder(why))
          return false;
        fd = storage_.LockFile();
      }
      if (fd < 0) {
        why = "cannot open the lock file " + path + ": " + std::strerror(errno);
        return false;
      }
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Replaced since it was opened: the lock that counts is the new
        // file's.
        if (storage_.LockFileIsCurrent())
          return true;
        continue;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        why = "cannot lock " + path + ": " + std::strerror(errno);
        return false;
      }
      if (!Again()) {
        why = "another program holds " + path + Said();
        return false;
      }
    }
  }

private:
  SqlitePreferenceStorage& storage_;
  std::chrono::steady_clock::time_point start_;
  const bool heldBefore_; // the wait before this one ended without the lock
  bool spent_ = false;
  bool cancelled_ = false;
};

/// Lets go of the lock file's lock, whatever happens; the file stays open
/// for the next load or save.
class SqlitePreferenceStorage::Unlock {
public:
  Unlock(SqlitePreferenceStorage& storage, bool locked) : storage_(storage), locked_(locked) {}
  ~Unlock() {
    if (!locked_)
      return;
    flock(storage_.lockFd_, LOCK_UN);
    // The last notification a holder of the lock gives (the lock file's
    // times touched): a watcher that found it held waits for this, not for
    // a time.
    futimens(storage_.lockFd_, nullptr);
  }
  Unlock(const Unlock&) = delete;
  Unlock& operator=(const Unlock&) = delete;

private:
  SqlitePreferenceStorage& storage_;
  const bool locked_;
};

std::unique_ptr<SqlitePreferenceStorage> SqlitePreferenceStorage::Make(const std::string& folder,
                                                                       const std::string& name,
                                                                       Warn warn,
                                                                       int waitMilliseconds) {
  // The host refuses such names already; the path is built here, so check again.
  if (!IsPlainFileName(name))
    return nullptr;
  return std::unique_ptr<SqlitePreferenceStorage>(new SqlitePreferenceStorage(
      folder, name, std::move(warn), waitMilliseconds < 0 ? 0 : waitMilliseconds));
}

SqlitePreferenceStorage::SqlitePreferenceStorage(std::string folder, std::string name, Warn warn,
                                                 int waitMilliseconds)
    : folder_(std::move(folder)), name_(std::move(name)), warn_(std::move(warn)),
      waitMilliseconds_(waitMilliseconds) {
  path_ = (std::filesystem::path(folder_) / (name_ + ".sqlite3")).string();
}

SqlitePreferenceStorage::~SqlitePreferenceStorage() {
  Disconnect();
  if (lockFd_ >= 0)
    close(lockFd_);
}

int SqlitePreferenceStorage::Busy(void* self, int) {
  auto* storage = static_cast<SqlitePreferenceStorage*>(self);
  return storage->wait_ && storage->wait_->Again() ? 1 : 0;
}

bool SqlitePreferenceStorage::LockFileIsCurrent() {
  struct stat held, current;
  if (fstat(lockFd_, &held) == 0 && stat((path_ + ".lock").c_str(), &current) == 0 &&
      held.st_dev == current.st_dev && held.st_ino == current.st_ino)
    return true;
  close(lockFd_);
  lockFd_ = -1;
  return false;
}

bool SqlitePreferenceStorage::MakeFolder(std::string& why) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(folder_).lexically_normal();
  const std::filesystem::path parent =
      folder.has_filename() ? folder.parent_path() : folder.parent_path().parent_path();
  if (!parent.empty())
    std::filesystem::create_directories(parent, error);
  // The user's alone, as any folder that holds what a user did.
  if (!error && mkdir(folder_.c_str(), FolderMode) != 0 && errno != EEXIST)
    error = std::error_code(errno, std::generic_category());
  if (error)
    why = "cannot make the folder: " + error.message();
  return !error;
}

int SqlitePreferenceStorage::LockFile() {
  if (lockFd_ >= 0)
    return lockFd_;
  const std::string path = path_ + ".lock";
  struct stat held;
  // Never read-only: a lock anyone may take is one anyone may hold against
  // the user's saves.
  lockFd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, FileMode);
  if (lockFd_ >= 0 && fstat(lockFd_, &held) == 0 && held.st_uid == geteuid() &&
      (held.st_mode & 077) != 0)
    fchmod(lockFd_, held.st_mode & FileMode);
  return lockFd_;
}

void SqlitePreferenceStorage::Disconnect() {
  for (const auto& kept : statements_)
    sqlite3_finalize(kept.second);
  statements_.clear();
  sqlite3_close_v2(db_);
  db_ = nullptr;
  storedKnown_ = false;
  hasTable_ = false;
  schemaKnown_ = false;
  stored_.clear();
}

sqlite3_stmt* SqlitePreferenceStorage::Prepared(const char* sql, int& rc) {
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

int SqlitePreferenceStorage::Run(const char* sql) {
  int rc = SQLITE_OK;
  sqlite3_stmt* statement = Prepared(sql, rc);
  if (!statement)
    return rc;
  const Reset done{statement};
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void SqlitePreferenceStorage::Tighten(const std::string& path, mode_t most) {
  // A folder is followed; a file that is a link is to a file of the user's
  // choosing, left as it is.
  const bool folder = most == FolderMode;
  struct stat info;
  if ((folder ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0 ||
      info.st_uid != geteuid() || (info.st_mode & ~most & 077) == 0)
    return;
  if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
    return;
  if (chmod(path.c_str(), info.st_mode & most) != 0) {
    if (folder)
      warn_("the settings folder " + path + " is open to other users (mode " + Octal(info.st_mode) +
            ") and cannot be closed to them: " + std::strerror(errno));
    return;
  }
  if (folder)
    warn_("the settings folder " + path + " was open to other users (mode " + Octal(info.st_mode) +
          "); it is now " + Octal(info.st_mode & most) + ", as it holds your preferences");
}

int SqlitePreferenceStorage::Connect(bool write, std::string& why) {
  struct stat info;
  const bool exists = stat(path_.c_str(), &info) == 0;
  if (db_ && exists && info.st_dev == device_ && info.st_ino == inode_ && !(write && readOnly_))
    return SQLITE_OK;
  Disconnect();
  // A link to a database is read through; anything else is no database.
  if (exists && !S_ISREG(info.st_mode)) {
    why = "it is not a file";
    return SQLITE_NOTADB;
  }
  if (write && !exists) {
    // Made here, the user's alone from the start: SQLite would make it as
    // the umask allows. Its journal takes its mode.
    const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, FileMode);
    if (fd < 0) {
      why = std::strerror(errno);
      return SQLITE_CANTOPEN;
    }
    close(fd);
  }
  Tighten(path_, FileMode);
  // Read-write when possible, so that SQLite can roll back a transaction an
  // interrupted host left behind; read-only when that is all the file allows.
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK && !write) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
  }
  // Before anything reads the file: the first read may have to wait.
  if (rc == SQLITE_OK)
    rc = sqlite3_busy_handler(db_, &SqlitePreferenceStorage::Busy, this);
  if (rc == SQLITE_OK && !Harden(db_))
    rc = SQLITE_ERROR;
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  // The integrity check would check the table's CHECK rule by loading every
  // value whole, whatever its size; the reader checks each row itself, and
  // the host's own writes always keep the rule.
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(db_, "PRAGMA ignore_check_constraints = ON", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK && stat(path_.c_str(), &info) != 0) {
    why = std::strerror(errno);
    Disconnect();
    return SQLITE_CANTOPEN;
  }
  if (rc != SQLITE_OK) {
    why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    Disconnect();
    return rc;
  }
  readOnly_ = sqlite3_db_readonly(db_, "main") == 1;
  device_ = info.st_dev;
  inode_ = info.st_ino;
  return SQLITE_OK;
}

SqlitePreferenceStorage::Outcome
SqlitePreferenceStorage::Transact(const Change* change, ZEQPreferenceValues& values,
                                  const ZEQPreferenceValues& previous, std::string& why,
                                  bool checkWhole) {
  values.clear();
  int rc = Connect(change != nullptr, why);
  if (rc != SQLITE_OK) {
    if (wait_)
      why += wait_->Said();
    return IsDamage(rc) ? Outcome::Damaged : Outcome::Failed;
  }
  // Every statement is kept prepared on the connection: a read after each
  // commit another program makes compiles none.
  auto fail = [&](bool damage) {
    why = sqlite3_errmsg(db_);
    if (wait_)
      why += wait_->Said();
    Run("ROLLBACK");
    storedKnown_ = false;
    hasTable_ = false;
    schemaKnown_ = false;
    return damage ? Outcome::Damaged : Outcome::Failed;
  };
  // One transaction for the read and the writes: what a change is computed
  // from is what is stored until it is committed.
  rc = Run(change ? "BEGIN IMMEDIATE" : "BEGIN");
  if (rc != SQLITE_OK)
    return fail(IsDamage(rc));
  // Changed by no other connection since this one last read or wrote it,
  // the file holds what this one knows.
  long long dataVersion = 0;
  long long schemaVersion = 0;
  for (auto [sql, read] : {std::pair<const char*, long long*>{"PRAGMA data_version", &dataVersion},
                           {"PRAGMA schema_version", &schemaVersion}}) {
    sqlite3_stmt* pragma = Prepared(sql, rc);
    if (!pragma)
      return fail(IsDamage(rc));
    const Reset done{pragma};
    if ((rc = sqlite3_step(pragma)) != SQLITE_ROW)
      return fail(IsDamage(rc));
    *read = sqlite3_column_int64(pragma, 0);
  }
  if (storedKnown_ && dataVersion == dataVersion_ && (checked_ || !checkWhole)) {
    values = stored_;
  } else {
    Oversize oversize = [&](const std::string& key, std::size_t bytes) {
      if (!change)
        warn_("the preferences " + path_ + " hold " + std::to_string(bytes) + " bytes " +
              (key.empty() ? "in a key" : "under the key " + key) + ", more than the limit of " +
              std::to_string(ZEQSysPreferenceRepository::MaxTextBytes) + "; that key is left out");
    };
    // The schema is looked at again only when it changed (its version counts
    // every change of it) since it was last found to be the host's.
    const bool checkSchema = !schemaKnown_ || schemaVersion != schemaVersion_;
    std::string readWhy;
    const Prepare prepare = [this](const char* sql, int& code) { return Prepared(sql, code); };
    ReadResult read = ReadAll(db_, prepare, checkWhole, checkSchema, values, previous, readWhy,
                              oversize, hasTable_);
    if (read != ReadResult::Done) {
      values.clear();
      Outcome outcome = fail(read == ReadResult::Damaged);
      why = readWhy;
      if (read == ReadResult::Failed && wait_)
        why += wait_->Said();
      return outcome;
    }
    schemaKnown_ = true;
    schemaVersion_ = schemaVersion;
    checked_ = checkWhole;
  }
  if (change) {
    std::set<std::string> changed;
    (*change)(values, changed);
    if (!hasTable_ &&
        sqlite3_exec(db_, CreateTable.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      return fail(false);
    hasTable_ = true;
    sqlite3_stmt* upsert = Prepared(Upsert, rc);
    if (!upsert)
      return fail(false);
    for (const std::string& key : changed) {
      auto found = values.find(key);
      if (found == values.end())
        continue;
      const ZEQPreferenceValue& value = found->second;
      const bool isText = value.kind == ZEQPreferenceValue::Text;
      const std::string text =
          isText ? zeq_utf::EncodeUtf8(value.text.View()) : IntegersText(value.integers);
      sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_null(upsert, isText ? 3 : 2);
      sqlite3_bind_text(upsert, isText ? 2 : 3, text.data(), static_cast<int>(text.size()),
                        SQLITE_STATIC);
      rc = sqlite3_step(upsert);
      sqlite3_reset(upsert);
      if (rc != SQLITE_DONE)
        return fail(false);
    }
  }
  if (Run("COMMIT") != SQLITE_OK)
    return fail(false);
  stored_ = values;
  storedKnown_ = true;
  dataVersion_ = dataVersion;
  return Outcome::Done;
}

bool SqlitePreferenceStorage::Load(ZEQPreferenceValues& values) {
  ZEQPreferenceValues previous;
  previous.swap(values);
  failure_.clear();
  auto failed = [&](const std::string& why) {
    values.clear();
    failure_ = path_ + ": " + why;
    warn_("cannot read the preferences " + failure_ + "; " + name_ +
          " starts empty, and the session's changes are merged into what is stored at the next "
          "save");
    return false;
  };
  if (wait_)
    return failed("it is being read or saved already");
  if (!folderChecked_) {
    struct stat folder;
    if (stat(folder_.c_str(), &folder) == 0) {
      folderChecked_ = true;
      Tighten(folder_, FolderMode);
    }
  }
  struct stat info;
  if (stat(path_.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      return true; // nothing saved yet
    return failed(std::strerror(errno));
  }
  LockWait wait(*this);
  std::string why;
  // Without a lock file of the user's (a folder no one may write), nothing
  // can be made or moved aside here: the file is read as it is.
  const bool locked = wait.Lock(why, false);
  const Unlock unlock(*this, locked);
  if (!locked && lockFd_ >= 0)
    return failed(why);
  auto settled = [&] {
    if (locked && settled_)
      settled_();
    return true;
  };
  if (stat(path_.c_str(), &info) != 0)
    return errno == ENOENT ? settled() : failed(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) {
    if (!locked)
      return failed("it is not a file");
    MoveAside("it is not a file");
    return settled();
  }
  Outcome outcome = Transact(nullptr, values, previous, why);
  if (outcome == Outcome::Done) {
    failure_.clear();
    waitTold_ = false;
    lockSeenHeld_ = false;
    return settled();
  }
  if (outcome == Outcome::Damaged && locked) {
    values.clear();
    MoveAside(why);
    return settled();
  }
  return failed(why);
}

bool SqlitePreferenceStorage::Reload(ZEQPreferenceValues& values) {
  // A file that is missing or not a file fails to connect, and is Load's.
  if (!wait_) {
    ZEQPreferenceValues previous;
    previous.swap(values);
    std::string why;
    if (Transact(nullptr, values, previous, why, false) == Outcome::Done) {
      failure_.clear();
      return true;
    }
    values = std::move(previous);
  }
  return Load(values);
}

bool SqlitePreferenceStorage::Apply(const Change& change, ZEQPreferenceValues& values) {
  ZEQPreferenceValues previous;
  previous.swap(values);
  failure_.clear();
  if (wait_) {
    WarnSaveFailed("it is being read or saved already");
    return false;
  }
  LockWait wait(*this);
  std::string why;
  if (!wait.Lock(why, true)) {
    WarnSaveFailed(why);
    return false;
  }
  const Unlock unlock(*this, true);
  if (!folderChecked_) {
    folderChecked_ = true;
    Tighten(folder_, FolderMode);
  }
  Outcome outcome = Transact(&change, values, previous, why);
  if (outcome == Outcome::Damaged) {
    // Damaged since it was read: kept aside, and a new file takes the values.
    MoveAside(why);
    outcome = Transact(&change, values, previous, why);
  }
  if (outcome != Outcome::Done) {
    values.clear();
    WarnSaveFailed(why);
    return false;
  }
  // A load or save refused while this one waited said why in between.
  failure_.clear();
  saveFailureWarned_ = false;
  waitTold_ = false;
  lockSeenHeld_ = false;
  if (settled_)
    settled_();
  return true;
}

void SqlitePreferenceStorage::MoveAside(const std::string& why) {
  // The connection is to the file that moves; the next one is to a new file.
  Disconnect();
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
  failure_ = path_ + ": " + why;
  if (saveFailureWarned_)
    return;
  saveFailureWarned_ = true;
  warn_("cannot save the preferences " + path_ + ": " + why +
        "; the changes are kept and saved at the next save");
}
