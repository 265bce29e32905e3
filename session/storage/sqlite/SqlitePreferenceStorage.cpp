// SPDX-License-Identifier: Apache-2.0
#include "SqlitePreferenceStorage.h"

#include "SqliteFileGuard.h"
#include "SqliteRowReader.h"
#include "StoredIntegers.h"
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
#include <optional>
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

/// Resets a statement kept prepared, whatever happens, so that it holds no
/// read open.
struct Reset {
  sqlite3_stmt* statement;
  ~Reset() { sqlite3_reset(statement); }
};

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

/// What the storage says: handed to the receiver at once, or, while the
/// storage holds a lock, kept in order until it has let go.
struct SqlitePreferenceStorage::Said {
  explicit Said(Warn receiver) : out(std::move(receiver)) {}

  void Tell(Warn::Kind kind, const std::string& text) {
    if (holding && holding()) {
      kept.emplace_back(kind, text);
      return;
    }
    Release();
    out.Tell(kind, text);
  }
  void Release() {
    // Taken first: what the receiver does may say more.
    std::vector<std::pair<Warn::Kind, std::string>> lines;
    lines.swap(kept);
    for (const auto& [kind, text] : lines)
      out.Tell(kind, text);
  }

  Warn out;
  std::function<bool()> holding; // empty once the storage is gone
  std::vector<std::pair<Warn::Kind, std::string>> kept;
};

/// At the end of a load or save, once every lock is let go, hands out what
/// was said while it was held.
class SqlitePreferenceStorage::HandOut {
public:
  explicit HandOut(SqlitePreferenceStorage& storage) : storage_(storage) {}
  ~HandOut() {
    if (!storage_.Holding())
      storage_.said_->Release();
  }
  HandOut(const HandOut&) = delete;
  HandOut& operator=(const HandOut&) = delete;

private:
  SqlitePreferenceStorage& storage_;
};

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
      // Nothing is said while a lock is held: the load or save stops here,
      // lets go so that the user hears of the wait now, and starts again,
      // the wait going on where it was.
      if (storage_.Holding()) {
        paused_ = true;
        return false;
      }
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

  /// Whether it stopped, holding a lock, to say that it waits: the load or
  /// save lets go and starts again.
  bool Paused() const { return paused_; }
  void Resume() { paused_ = false; }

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
    SqliteLockFile& lock = storage_.lock_;
    const std::string& path = lock.Path();
    while (true) {
      int fd = lock.Open();
      if (fd < 0 && errno == ENOENT && make) {
        make = false;
        if (const Expected<void> made = storage_.folder_.Make(); !made) {
          why = made.Error();
          return false;
        }
        fd = lock.Open();
      }
      if (fd < 0) {
        why = "cannot open the lock file " + path + ": " + lock.Why();
        return false;
      }
      const int error = lock.TryLock();
      if (error == 0) {
        // Replaced since it was opened: the lock that counts is the new
        // file's.
        if (lock.IsCurrent())
          return true;
        continue;
      }
      if (error != EWOULDBLOCK && error != EINTR) {
        why = "cannot lock " + path + ": " + std::strerror(error);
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
  bool paused_ = false;
};

/// Lets go of the lock file's lock, whatever happens; the file stays open
/// for the next load or save.
class SqlitePreferenceStorage::Unlock {
public:
  Unlock(SqlitePreferenceStorage& storage, bool locked) : storage_(storage), locked_(locked) {}
  ~Unlock() {
    if (locked_)
      storage_.lock_.LetGo();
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
    : said_(std::make_shared<Said>(std::move(warn))),
      warn_(Warn::ByKind(
          [said = said_](Warn::Kind kind, const std::string& text) { said->Tell(kind, text); })),
      folder_(folder, warn_), name_(std::move(name)),
      path_((std::filesystem::path(folder) / (name_ + ".sqlite3")).string()),
      damaged_(path_, name_), waitMilliseconds_(waitMilliseconds), lock_(path_) {
  said_->holding = [this] { return Holding(); };
}

SqlitePreferenceStorage::~SqlitePreferenceStorage() {
  Disconnect();
  said_->holding = nullptr;
  said_->Release();
}

bool SqlitePreferenceStorage::Holding() const {
  sqlite3* db = connection_.Handle();
  return lock_.Locked() || (db && sqlite3_get_autocommit(db) == 0);
}

int SqlitePreferenceStorage::Busy(void* self, int) {
  auto* storage = static_cast<SqlitePreferenceStorage*>(self);
  return storage->wait_ && storage->wait_->Again() ? 1 : 0;
}

void SqlitePreferenceStorage::Disconnect() {
  connection_.Close();
  storedKnown_ = false;
  hasTable_ = false;
  schemaKnown_ = false;
  stored_.clear();
}

int SqlitePreferenceStorage::Connect(bool write, std::string& why) {
  // Looked at through a descriptor of its own: a link is not followed and a
  // FIFO swapped in is not waited on.
  std::string refusal;
  int fd = SqliteFileGuard::Open(path_, O_RDONLY, 0, refusal);
  const bool missing = fd < 0 && errno == ENOENT;
  if (fd < 0 && !missing) {
    why = refusal;
    return errno == ELOOP || errno == EINVAL ? SQLITE_NOTADB : SQLITE_CANTOPEN;
  }
  struct stat info {};
  if (fd >= 0 && fstat(fd, &info) != 0)
    info = {};
  if (fd >= 0 && connection_.IsOpenTo(info.st_dev, info.st_ino, write)) {
    close(fd);
    return SQLITE_OK;
  }
  Disconnect();
  if (write && missing) {
    // Made here, the user's alone from the start: SQLite would make it as
    // the umask allows. Its journal takes its mode.
    fd = SqliteFileGuard::Open(path_, O_RDWR | O_CREAT, SettingsFolder::FileMode, why);
    if (fd < 0)
      return errno == ELOOP || errno == EINVAL ? SQLITE_NOTADB : SQLITE_CANTOPEN;
    fstat(fd, &info);
  }
  if (fd >= 0 && (info.st_mode & 077) != 0)
    fchmod(fd, info.st_mode & SettingsFolder::FileMode);
  if (fd >= 0)
    close(fd);
  SqliteFileGuard::Install();
  dev_t device = 0;
  ino_t inode = 0;
  SqliteFileGuard::TakeLastOpened(device, inode);
  int rc = connection_.Open(path_, write, &SqlitePreferenceStorage::Busy, this, why);
  if (rc != SQLITE_OK) {
    Disconnect();
    // A header SQLite cannot read is said as a plain error: it is damage.
    return rc == SQLITE_ERROR && why == "unsupported file format" ? SQLITE_FORMAT : rc;
  }
  // What SQLite opened is the file looked at, or it was replaced in between.
  if (SqliteFileGuard::TakeLastOpened(device, inode) &&
      (device != info.st_dev || inode != info.st_ino)) {
    why = "it was replaced while it was opened";
    Disconnect();
    return SQLITE_BUSY;
  }
  connection_.SetFile(info.st_dev, info.st_ino);
  return SQLITE_OK;
}

SqliteOutcome SqlitePreferenceStorage::Transact(const Change* change, ZEQPreferenceValues& values,
                                                const ZEQPreferenceValues& previous,
                                                std::string& why, bool checkWhole) {
  values.clear();
  int rc = Connect(change != nullptr, why);
  if (rc != SQLITE_OK) {
    if (wait_)
      why += wait_->Said();
    return SqliteFailure(rc);
  }
  // One transaction for the read and the writes: what a change is computed
  // from is what is stored until it is committed.
  rc = connection_.Run(change ? "BEGIN IMMEDIATE" : "BEGIN");
  long long dataVersion = 0;
  long long schemaVersion = 0;
  if (rc == SQLITE_OK)
    rc = Versions(dataVersion, schemaVersion);
  if (rc != SQLITE_OK)
    return Abandon(SqliteFailure(rc, connection_.Handle()), why);
  // Changed by no other connection since this one last read or wrote it,
  // the file holds what this one knows.
  if (storedKnown_ && dataVersion == dataVersion_ && (checked_ || !checkWhole)) {
    values = stored_;
  } else {
    const SqliteOutcome read =
        ReadStored(change != nullptr, values, previous, why, checkWhole, schemaVersion);
    if (read != SqliteOutcome::Done)
      return read;
  }
  // A write SQLite finds malformed is damage, moved aside as any other.
  if (change && (rc = WriteChanged(*change, values)) != SQLITE_OK)
    return Abandon(SqliteFailure(rc, connection_.Handle()), why);
  if ((rc = connection_.Run("COMMIT")) != SQLITE_OK)
    return Abandon(SqliteFailure(rc, connection_.Handle()), why);
  stored_ = values;
  storedKnown_ = true;
  dataVersion_ = dataVersion;
  return SqliteOutcome::Done;
}

int SqlitePreferenceStorage::Versions(long long& dataVersion, long long& schemaVersion) {
  // Every statement is kept prepared on the connection: a read after each
  // commit another program makes compiles none.
  for (auto [sql, read] : {std::pair<const char*, long long*>{"PRAGMA data_version", &dataVersion},
                           {"PRAGMA schema_version", &schemaVersion}}) {
    int rc = SQLITE_OK;
    sqlite3_stmt* pragma = connection_.Prepared(sql, rc);
    if (!pragma)
      return rc;
    const Reset done{pragma};
    if ((rc = sqlite3_step(pragma)) != SQLITE_ROW)
      return rc;
    *read = sqlite3_column_int64(pragma, 0);
  }
  return SQLITE_OK;
}

SqliteOutcome SqlitePreferenceStorage::Abandon(SqliteOutcome outcome, std::string& why) {
  why = sqlite3_errmsg(connection_.Handle());
  if (wait_)
    why += wait_->Said();
  connection_.Run("ROLLBACK");
  storedKnown_ = false;
  hasTable_ = false;
  schemaKnown_ = false;
  return outcome;
}

SqliteOutcome SqlitePreferenceStorage::ReadStored(bool writing, ZEQPreferenceValues& values,
                                                  const ZEQPreferenceValues& previous,
                                                  std::string& why, bool checkWhole,
                                                  long long schemaVersion) {
  auto oversize = [this, writing](const std::string& key, std::size_t bytes) {
    if (!writing)
      warn_("the preferences " + path_ + " hold " + std::to_string(bytes) + " bytes " +
            (key.empty() ? "in a key" : "under the key " + key) + ", more than the limit of " +
            std::to_string(ZEQSysPreferenceRepository::MaxTextBytes) + "; that key is left out");
  };
  // The schema is looked at again only when it changed (its version counts
  // every change of it) since it was last found to be the host's.
  const bool checkSchema = !schemaKnown_ || schemaVersion != schemaVersion_;
  std::string readWhy;
  SqliteRowReader reader(
      connection_.Handle(),
      [this](const char* sql, int& code) { return connection_.Prepared(sql, code); }, oversize);
  const SqliteOutcome read =
      reader.ReadAll(checkWhole, checkSchema, values, previous, readWhy, hasTable_);
  if (read != SqliteOutcome::Done) {
    values.clear();
    Abandon(read, why);
    why = readWhy;
    if (read == SqliteOutcome::Failed && wait_)
      why += wait_->Said();
    return read;
  }
  schemaKnown_ = true;
  schemaVersion_ = schemaVersion;
  checked_ = checkWhole;
  return SqliteOutcome::Done;
}

int SqlitePreferenceStorage::WriteChanged(const Change& change, ZEQPreferenceValues& values) {
  std::set<std::string> changed;
  change(values, changed);
  int rc = SQLITE_OK;
  if (!hasTable_ && (rc = sqlite3_exec(connection_.Handle(), SqliteRowReader::CreateTable(),
                                       nullptr, nullptr, nullptr)) != SQLITE_OK)
    return rc;
  hasTable_ = true;
  sqlite3_stmt* upsert = connection_.Prepared(SqliteRowReader::Upsert, rc);
  if (!upsert)
    return rc;
  for (const std::string& key : changed) {
    auto found = values.find(key);
    if (found == values.end())
      continue;
    const ZEQPreferenceValue& value = found->second;
    const bool isText = value.kind == ZEQPreferenceValue::Text;
    const std::string text =
        isText ? zeq_utf::EncodeUtf8(value.text.View()) : StoredIntegers::Text(value.integers);
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_null(upsert, isText ? 3 : 2);
    sqlite3_bind_text(upsert, isText ? 2 : 3, text.data(), static_cast<int>(text.size()),
                      SQLITE_STATIC);
    rc = sqlite3_step(upsert);
    sqlite3_reset(upsert);
    if (rc != SQLITE_DONE)
      return rc;
  }
  return SQLITE_OK;
}

bool SqlitePreferenceStorage::FailLoad(ZEQPreferenceValues& values, const std::string& why) {
  values.clear();
  failure_ = path_ + ": " + why;
  warn_("cannot read the preferences " + failure_ + "; " + name_ +
        " starts empty, and the session's changes are merged into what is stored at the next "
        "save");
  return false;
}

bool SqlitePreferenceStorage::Load(ZEQPreferenceValues& values) {
  const HandOut handOut(*this);
  ZEQPreferenceValues previous;
  previous.swap(values);
  failure_.clear();
  if (wait_)
    return FailLoad(values, "it is being read or saved already");
  std::string refusal;
  if (!folder_.Vet(refusal))
    return FailLoad(values, refusal);
  if (folder_.TightenOnce())
    renew_ = true;
  struct stat info;
  if (lstat(path_.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      return true; // nothing saved yet
    return FailLoad(values, std::strerror(errno));
  }
  LockWait wait(*this);
  while (true) {
    if (const std::optional<bool> read = LoadOnce(wait, values, previous))
      return *read;
    // Let go: what it had to say is said, and it reads again.
    said_->Release();
    wait.Resume();
  }
}

std::optional<bool> SqlitePreferenceStorage::LoadOnce(LockWait& wait, ZEQPreferenceValues& values,
                                                      const ZEQPreferenceValues& previous) {
  std::string why;
  // Without a lock file of the user's (a folder no one may write),
  // nothing can be made or moved aside here: the file is read as it is.
  const bool locked = TakeLock(wait, why, false);
  const Unlock unlock(*this, locked);
  if (!locked && lock_.IsOpen())
    return FailLoad(values, why);
  auto settled = [&] {
    if (locked && settled_)
      settled_();
    return true;
  };
  // Never through a link: what it points to is not the user's store.
  struct stat info;
  if (lstat(path_.c_str(), &info) != 0)
    return errno == ENOENT ? settled() : FailLoad(values, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) {
    const char* const what =
        S_ISLNK(info.st_mode) ? "it is a link, not a file" : "it is not a file";
    if (!locked)
      return FailLoad(values, what);
    MoveAside(what);
    return settled();
  }
  const SqliteOutcome outcome = Transact(nullptr, values, previous, why);
  if (outcome == SqliteOutcome::Done) {
    failure_.clear();
    waitTold_ = false;
    lockSeenHeld_ = false;
    return settled();
  }
  if (outcome == SqliteOutcome::Damaged && locked) {
    values.clear();
    MoveAside(why);
    return settled();
  }
  // Paused to say that it waits: nothing read yet, it reads again.
  if (wait.Paused())
    return std::nullopt;
  return FailLoad(values, why);
}

bool SqlitePreferenceStorage::Reload(ZEQPreferenceValues& values) {
  const HandOut handOut(*this);
  // A file that is missing or not a file fails to connect, and is Load's;
  // so is a folder refused, where not even a connection is opened.
  std::string refusal;
  if (!wait_ && folder_.Vet(refusal)) {
    ZEQPreferenceValues previous;
    previous.swap(values);
    std::string why;
    if (Transact(nullptr, values, previous, why, false) == SqliteOutcome::Done) {
      failure_.clear();
      return true;
    }
    values = std::move(previous);
  }
  return Load(values);
}

bool SqlitePreferenceStorage::Apply(const Change& change, ZEQPreferenceValues& values) {
  const HandOut handOut(*this);
  ZEQPreferenceValues previous;
  previous.swap(values);
  failure_.clear();
  if (wait_) {
    WarnSaveFailed("it is being read or saved already");
    return false;
  }
  std::string why;
  if (!folder_.Vet(why)) {
    WarnSaveFailed(why);
    return false;
  }
  LockWait wait(*this);
  if (folder_.TightenOnce())
    renew_ = true;
  while (true) {
    {
      if (!TakeLock(wait, why, true)) {
        WarnSaveFailed(why);
        return false;
      }
      const Unlock unlock(*this, true);
      SqliteOutcome outcome = Transact(&change, values, previous, why);
      if (outcome == SqliteOutcome::Damaged) {
        // Damaged since it was read: kept aside, and a new file takes the
        // values.
        MoveAside(why);
        outcome = Transact(&change, values, previous, why);
      }
      if (outcome == SqliteOutcome::Done) {
        // A load or save refused while this one waited said why in between.
        failure_.clear();
        saveFailureWarned_ = false;
        waitTold_ = false;
        lockSeenHeld_ = false;
        if (settled_)
          settled_();
        return true;
      }
      if (!wait.Paused()) {
        values.clear();
        WarnSaveFailed(why);
        return false;
      }
    }
    // Let go: what it had to say is said, and it saves again.
    said_->Release();
    wait.Resume();
  }
}

bool SqlitePreferenceStorage::TakeLock(LockWait& wait, std::string& why, bool make) {
  bool locked = wait.Lock(why, make);
  if (!renew_)
    return locked;
  // Just closed to others, who may hold the old lock for good: a new lock
  // file takes its place, under its lock when that could be had.
  if (!locked && lock_.IsOpen() && lock_.Renew(false))
    locked = wait.Lock(why, make);
  else if (locked && !lock_.Renew(true))
    warn_("cannot renew the lock file " + lock_.Path() + ": " + lock_.Why());
  if (locked) {
    renew_ = false;
    TakeOver();
  }
  return locked;
}

void SqlitePreferenceStorage::TakeOver() {
  Disconnect();
  std::string why;
  const int from = SqliteFileGuard::Open(path_, O_RDONLY, 0, why);
  struct stat journal;
  // A hot journal belongs to the old file: SQLite rolls it back there.
  if (from < 0 || lstat((path_ + "-journal").c_str(), &journal) == 0) {
    if (from >= 0)
      close(from);
    return;
  }
  const std::string made = path_ + ".new";
  unlink(made.c_str());
  const int to =
      SqliteFileGuard::Open(made, O_WRONLY | O_CREAT | O_EXCL, SettingsFolder::FileMode, why);
  bool copied = to >= 0;
  char buffer[65536];
  ssize_t got = 0;
  while (copied && (got = read(from, buffer, sizeof buffer)) > 0)
    copied = write(to, buffer, static_cast<std::size_t>(got)) == got;
  copied = copied && got == 0 && fsync(to) == 0;
  if (!copied)
    why = std::strerror(errno);
  close(from);
  if (to >= 0)
    close(to);
  if (copied && rename(made.c_str(), path_.c_str()) == 0)
    return;
  if (copied)
    why = std::strerror(errno);
  unlink(made.c_str());
  warn_("cannot renew the preferences " + path_ + ": " + why);
}

void SqlitePreferenceStorage::MoveAside(const std::string& why) {
  // The connection is to the file that moves; the next one is to a new file.
  Disconnect();
  damaged_.MoveAside(why, warn_);
}

void SqlitePreferenceStorage::WarnSaveFailed(const std::string& why) {
  failure_ = path_ + ": " + why;
  if (saveFailureWarned_)
    return;
  saveFailureWarned_ = true;
  warn_("cannot save the preferences " + path_ + ": " + why +
        "; the changes are kept and saved at the next save");
}
