// SPDX-License-Identifier: Apache-2.0
#include "SqlitePreferenceStorage.h"

#include "ZEQString.h"
#include "ZEQSysPreferenceRepository.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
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

/// Receives the key of a text stored past the size limit, and its size.
using Oversize = std::function<void(const std::string& key, std::size_t bytes)>;

/// Opens the lock file `path`, made when missing; -1 when it cannot be.
int OpenLockFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // One that is there can be locked read-only; when there is none, the
    // reason is that it may not be made.
    const int refused = errno;
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
      errno = refused;
  }
  return fd;
}

/// Lets go of the lock file, whatever happens.
struct LockFile {
  int fd = -1;
  ~LockFile() {
    if (fd >= 0)
      close(fd);
  }
};

/// Reads every row into `values`. A text equal to the one `previous` holds
/// under its key is taken from there, sharing its units: a save that reads
/// back what it holds keeps one copy of each text.
ReadResult ReadAll(sqlite3* db, ZEQPreferenceValues& values, const ZEQPreferenceValues& previous,
                   std::string& why, const Oversize& oversize) {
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
    const char* bytes = raw ? reinterpret_cast<const char*>(raw) : "";
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(rows.statement, column));
    if (isText && size > ZEQSysPreferenceRepository::MaxTextBytes) {
      oversize(key, size);
      continue;
    }
    if (isText) {
      // Every byte, a NUL included (a C string would drop what follows it),
      // decoded where SQLite holds it.
      auto known = previous.find(key);
      if (known != previous.end() && known->second.kind == ZEQPreferenceValue::Text &&
          zeq_utf::EqualsUtf8(known->second.text.View(), bytes, size))
        values[key] = known->second;
      else
        values[key] = ZEQPreferenceValue::OfText(ZEQUnicodeString::FromUtf8(bytes, size));
      continue;
    }
    const std::string text(bytes, size);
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
} // namespace

/// The bounded wait for other processes' locks during one load or save: the
/// lock file's, then SQLite's.
class SqlitePreferenceStorage::LockWait {
public:
  explicit LockWait(SqlitePreferenceStorage& storage)
      : storage_(storage), start_(std::chrono::steady_clock::now()) {
    storage_.wait_ = this;
  }
  ~LockWait() { storage_.wait_ = nullptr; }
  LockWait(const LockWait&) = delete;
  LockWait& operator=(const LockWait&) = delete;

  /// Waits a moment; false once the whole wait is spent.
  bool Again() {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    if (!storage_.waiting_ || elapsed >= std::chrono::milliseconds(storage_.waitMilliseconds_)) {
      spent_ = true;
      return false;
    }
    if (!storage_.waitTold_ && elapsed >= NoticeAfter) {
      storage_.waitTold_ = true;
      storage_.warn_("the preferences " + storage_.path_ +
                     " are in use by another program; waiting for it (at most " +
                     Duration(storage_.waitMilliseconds_) + ")");
    }
    std::this_thread::sleep_for(PollEvery);
    return true;
  }
  bool Spent() const { return spent_; }

  static std::string Duration(int milliseconds) {
    return milliseconds % 1000 == 0 ? std::to_string(milliseconds / 1000) + " s"
                                    : std::to_string(milliseconds) + " ms";
  }

  /// Takes the lock of `path` into `lock`; false with `why` set when it is
  /// held past the wait or cannot be had.
  bool Lock(const std::string& path, LockFile& lock, std::string& why) {
    lock.fd = OpenLockFile(path);
    if (lock.fd < 0) {
      why = "cannot open the lock file " + path + ": " + std::strerror(errno);
      return false;
    }
    while (flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        why = "cannot lock " + path + ": " + std::strerror(errno);
        return false;
      }
      if (!Again()) {
        why = "another program held " + path + " for " + Duration(storage_.waitMilliseconds_);
        return false;
      }
    }
    return true;
  }

private:
  SqlitePreferenceStorage& storage_;
  std::chrono::steady_clock::time_point start_;
  bool spent_ = false;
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

int SqlitePreferenceStorage::Busy(void* self, int) {
  auto* storage = static_cast<SqlitePreferenceStorage*>(self);
  return storage->wait_ && storage->wait_->Again() ? 1 : 0;
}

SqlitePreferenceStorage::Outcome
SqlitePreferenceStorage::Transact(const Change* change, ZEQPreferenceValues& values,
                                  const ZEQPreferenceValues& previous, std::string& why) {
  values.clear();
  Connection connection;
  // Read-write when possible, so that SQLite can roll back a transaction an
  // interrupted host left behind; read-only when that is all the file allows.
  int rc = sqlite3_open_v2(path_.c_str(), &connection.db,
                           SQLITE_OPEN_READWRITE | (change ? SQLITE_OPEN_CREATE : 0), nullptr);
  if (rc != SQLITE_OK && !change) {
    sqlite3_close_v2(connection.db);
    connection.db = nullptr;
    rc = sqlite3_open_v2(path_.c_str(), &connection.db, SQLITE_OPEN_READONLY, nullptr);
  }
  if (rc != SQLITE_OK) {
    why = connection.Error();
    return Outcome::Failed;
  }
  sqlite3_busy_handler(connection.db, &SqlitePreferenceStorage::Busy, this);
  auto fail = [&](bool damage) {
    why = connection.Error();
    if (wait_ && wait_->Spent())
      why += " (waited " + LockWait::Duration(waitMilliseconds_) + ")";
    sqlite3_exec(connection.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return damage ? Outcome::Damaged : Outcome::Failed;
  };
  auto exec = [&](const char* sql) {
    return sqlite3_exec(connection.db, sql, nullptr, nullptr, nullptr);
  };
  // One transaction for the read and the writes: what a change is computed
  // from is what is stored until it is committed.
  if (change && (rc = exec("PRAGMA synchronous = FULL")) != SQLITE_OK)
    return fail(IsDamage(rc));
  if ((rc = exec(change ? "BEGIN IMMEDIATE" : "BEGIN")) != SQLITE_OK)
    return fail(IsDamage(rc));
  Oversize oversize = [&](const std::string& key, std::size_t bytes) {
    if (!change)
      warn_("the preferences " + path_ + " hold " + std::to_string(bytes) +
            " bytes under the key " + key + ", more than the limit of " +
            std::to_string(ZEQSysPreferenceRepository::MaxTextBytes) + "; that key is left out");
  };
  std::string readWhy;
  ReadResult read = ReadAll(connection.db, values, previous, readWhy, oversize);
  if (read != ReadResult::Done) {
    values.clear();
    Outcome outcome = fail(read == ReadResult::Damaged);
    why = readWhy;
    if (read == ReadResult::Failed && wait_ && wait_->Spent())
      why += " (waited " + LockWait::Duration(waitMilliseconds_) + ")";
    return outcome;
  }
  if (change) {
    std::set<std::string> changed;
    (*change)(values, changed);
    if ((rc = exec(CreateTable.c_str())) != SQLITE_OK)
      return fail(false);
    Statement upsert;
    if (sqlite3_prepare_v2(connection.db, Upsert, -1, &upsert.statement, nullptr) != SQLITE_OK)
      return fail(false);
    for (const std::string& key : changed) {
      auto found = values.find(key);
      if (found == values.end())
        continue;
      const ZEQPreferenceValue& value = found->second;
      const bool isText = value.kind == ZEQPreferenceValue::Text;
      const std::string text =
          isText ? zeq_utf::EncodeUtf8(value.text.View()) : IntegersText(value.integers);
      sqlite3_bind_text(upsert.statement, 1, key.data(), static_cast<int>(key.size()),
                        SQLITE_TRANSIENT);
      sqlite3_bind_null(upsert.statement, isText ? 3 : 2);
      sqlite3_bind_text(upsert.statement, isText ? 2 : 3, text.data(),
                        static_cast<int>(text.size()), SQLITE_TRANSIENT);
      rc = sqlite3_step(upsert.statement);
      sqlite3_reset(upsert.statement);
      if (rc != SQLITE_DONE)
        return fail(false);
    }
  }
  if ((rc = exec("COMMIT")) != SQLITE_OK)
    return fail(false);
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
  struct stat info;
  if (stat(path_.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      return true; // nothing saved yet
    return failed(std::strerror(errno));
  }
  LockWait wait(*this);
  LockFile lock;
  std::string why;
  // Without a lock file (a folder no one may write), nothing can be made or
  // moved aside here: the file is read as it is.
  const bool locked = wait.Lock(path_ + ".lock", lock, why);
  if (!locked && lock.fd >= 0)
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
    waitTold_ = false;
    return settled();
  }
  if (outcome == Outcome::Damaged && locked) {
    values.clear();
    MoveAside(why);
    return settled();
  }
  return failed(why);
}

bool SqlitePreferenceStorage::Apply(const Change& change, ZEQPreferenceValues& values) {
  ZEQPreferenceValues previous;
  previous.swap(values);
  failure_.clear();
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) {
    WarnSaveFailed("cannot make the folder: " + error.message());
    return false;
  }
  LockWait wait(*this);
  LockFile lock;
  std::string why;
  if (!wait.Lock(path_ + ".lock", lock, why)) {
    WarnSaveFailed(why);
    return false;
  }
  // A link to a database is read through, as Load reads it.
  struct stat info;
  if (stat(path_.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    MoveAside("it is not a file");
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
  saveFailureWarned_ = false;
  waitTold_ = false;
  if (settled_)
    settled_();
  return true;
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
  failure_ = path_ + ": " + why;
  if (saveFailureWarned_)
    return;
  saveFailureWarned_ = true;
  warn_("cannot save the preferences " + path_ + ": " + why +
        "; the changes are kept and saved at the next save");
}
