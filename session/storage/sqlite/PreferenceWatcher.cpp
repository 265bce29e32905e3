// SPDX-License-Identifier: Apache-2.0
#include "PreferenceWatcher.h"

#include "InstanceKeeper.h"
#include "SettingsFolder.h"
#include "SqliteFileGuard.h"
#include "SqliteLockFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {
// What a writer does last: the journal is deleted (the commit), the lock
// file's times are touched once the hosts' lock is let go, a file written is
// closed; a file moved in or made (a link, which is never written), a folder
// removed.
constexpr uint32_t Events = IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                            IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// While the folder is missing, the nearest folder above it that exists is
// watched for the next folder down being made or moved in: a first save
// makes the folder, and is told at once rather than at the next poll.
constexpr uint32_t AboveEvents =
    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A look that found the file locked by a writer is made again at the
// writer's next notification, or this soon at the latest: a writer that
// ends without letting go in its own time tells nothing.
constexpr int RetryMilliseconds = 20;
} // namespace

PreferenceWatcher::PreferenceWatcher(std::string file, Mode mode, Warn warn)
    : file_(std::move(file)), mode_(mode), warn_(std::move(warn)) {
  const std::size_t slash = file_.rfind('/');
  folder_ = slash == std::string::npos ? "." : file_.substr(0, slash);
  name_ = slash == std::string::npos ? file_ : file_.substr(slash + 1);
  if (folder_.empty())
    folder_ = "/";
}

PreferenceWatcher::~PreferenceWatcher() {
  CloseDatabase();
  if (inotify_ >= 0) {
    InstanceKeeper::Forget(inotify_);
    close(inotify_);
  }
}

void PreferenceWatcher::Start() {
  if (started_)
    return;
  started_ = true;
  if (mode_ == Mode::Notify) {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
      FallBack(std::string("no notifications can be had (") + std::strerror(errno) + ")");
      mode_ = Mode::Poll;
    } else {
      InstanceKeeper::Keep(inotify_);
    }
  }
  AddWatch();
}

void PreferenceWatcher::FallBack(const std::string& why) {
  // Polled while there is no watch; a watch is tried again at each look.
  if (toldFallBack_ || !warn_)
    return;
  toldFallBack_ = true;
  warn_("the settings folder " + folder_ + " is not watched for other programs' changes: " + why +
        "; it is looked at every " + std::to_string(PollMilliseconds / 1000) + " s instead");
}

bool PreferenceWatcher::IsNetworkFileSystem(unsigned long type) {
  switch (type) {
  case 0x6969UL:     // NFS
  case 0x517BUL:     // SMB
  case 0xFF534D42UL: // CIFS
  case 0xFE534D42UL: // SMB2
  case 0x73757245UL: // Coda
  case 0x5346414FUL: // AFS
  case 0x01021997UL: // 9P
  case 0x00C36400UL: // Ceph
  case 0x65735546UL: // FUSE (sshfs and the like)
  case 0x47504653UL: // GPFS
  case 0x0BD00BD0UL: // Lustre
    return true;
  default:
    return false;
  }
}

namespace {
/// Whether the file system at `folder` is one where other machines' writes
/// give no notification here.
bool OnANetworkFileSystem(const std::string& folder) {
  struct statfs info;
  return statfs(folder.c_str(), &info) == 0 &&
         PreferenceWatcher::IsNetworkFileSystem(static_cast<unsigned long>(info.f_type));
}
} // namespace

void PreferenceWatcher::AddWatch() {
  if (inotify_ < 0)
    return;
  struct stat info;
  const bool present = stat(folder_.c_str(), &info) == 0;
  // A folder the store refuses (another user's) is neither watched nor
  // looked into: whatever its owner does there costs nothing here.
  std::string why;
  refused_ = !SettingsFolder(folder_, {}).Vet(why);
  if (watch_ >= 0) {
    // The folder's own removal is told only once nothing holds it open: a
    // folder of that name made since, or none, is found by looking.
    if (present && !refused_ && info.st_dev == folderDevice_ && info.st_ino == folderInode_)
      return;
    inotify_rm_watch(inotify_, watch_);
    watch_ = -1;
  }
  if (!present) {
    WatchAbove();
    return;
  }
  ForgetAbove();
  if (refused_)
    return;
  if (OnANetworkFileSystem(folder_)) {
    FallBack("it is on a network file system, where other machines' changes are not notified");
    return;
  }
  watch_ = inotify_add_watch(inotify_, folder_.c_str(), Events);
  if (watch_ < 0) {
    FallBack(std::string("cannot watch it (") + std::strerror(errno) + ")");
    return;
  }
  folderDevice_ = info.st_dev;
  folderInode_ = info.st_ino;
}

void PreferenceWatcher::WatchAbove() {
  std::string below = folder_;
  std::string above, awaited;
  struct stat info;
  for (;;) {
    const std::size_t slash = below.find_last_of('/');
    above = slash == std::string::npos ? "." : slash == 0 ? "/" : below.substr(0, slash);
    awaited = slash == std::string::npos ? below : below.substr(slash + 1);
    if (stat(above.c_str(), &info) == 0)
      break;
    if (above == "." || above == "/") {
      ForgetAbove();
      return; // nothing to watch: polled
    }
    below = above;
  }
  if (aboveWatch_ >= 0 && info.st_dev == aboveDevice_ && info.st_ino == aboveInode_ &&
      awaited == awaited_)
    return;
  ForgetAbove();
  if (!S_ISDIR(info.st_mode) || OnANetworkFileSystem(above))
    return; // polled, as the folder below would be
  aboveWatch_ = inotify_add_watch(inotify_, above.c_str(), AboveEvents);
  if (aboveWatch_ < 0) {
    FallBack(std::string("cannot watch ") + above + " for it to be made (" + std::strerror(errno) +
             ")");
    return;
  }
  awaited_ = awaited;
  aboveDevice_ = info.st_dev;
  aboveInode_ = info.st_ino;
}

void PreferenceWatcher::ForgetAbove() {
  if (aboveWatch_ < 0)
    return;
  inotify_rm_watch(inotify_, aboveWatch_);
  aboveWatch_ = -1;
}

int PreferenceWatcher::Descriptor() {
  Start();
  return inotify_;
}

int PreferenceWatcher::WaitMilliseconds() {
  Start();
  if (pending_) {
    // Rounded up: a wait cut to 0 ms would spin until the round ends.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                          lastLook_ + std::chrono::milliseconds(LookEveryMilliseconds) -
                          std::chrono::steady_clock::now())
                          .count();
    return static_cast<int>(std::max<long long>(left, 0));
  }
  if (retry_)
    return RetryMilliseconds;
  return Polling() ? PollMilliseconds : -1;
}

bool PreferenceWatcher::Drain() {
  if (inotify_ < 0)
    return false;
  bool concerned = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = read(inotify_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (aboveWatch_ >= 0 && event->wd == aboveWatch_) {
        // The next folder down made, or the folder above gone: look, and
        // watch what is there now.
        if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))
          ForgetAbove();
        if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) ||
            (event->len > 0 && awaited_ == event->name))
          concerned = true;
        continue;
      }
      if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) {
        // The folder is gone or moved, or notifications were lost: look,
        // and until a folder of that name is watched again, poll.
        concerned = true;
        if (event->wd == watch_ && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
          inotify_rm_watch(inotify_, watch_);
          watch_ = -1;
        }
        continue;
      }
      if (event->len == 0)
        continue;
      const std::string name(event->name);
      // The database, its rollback journal and its lock file; not the other
      // files the folder holds.
      if (name.compare(0, name_.size(), name_) == 0 &&
          (name.size() == name_.size() || name == name_ + "-journal" || name == name_ + ".lock"))
        concerned = true;
      if (SqliteLockFile::IsLetGoNotice(event->mask, name, name_))
        letGo_ = true;
    }
  }
  return concerned;
}

void PreferenceWatcher::CloseDatabase() {
  sqlite3_finalize(version_);
  version_ = nullptr;
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

PreferenceWatcher::State PreferenceWatcher::Current() {
  State state;
  if (refused_) {
    CloseDatabase();
    return state; // as if nothing were stored: the store reads nothing there
  }
  struct stat info;
  // The name itself, never what a link there points to.
  if (lstat(file_.c_str(), &info) != 0) {
    CloseDatabase(); // so that nothing holds the folder
    return state;    // none: nothing stored, or the folder is gone
  }
  state.exists = true;
  state.device = info.st_dev;
  state.inode = info.st_ino;
  if (!S_ISREG(info.st_mode))
    return state;
  // The data version counts commits only within one connection: another
  // file (replaced, or made again) needs a connection of its own.
  if (db_ && (dbDevice_ != info.st_dev || dbInode_ != info.st_ino))
    CloseDatabase();
  if (!db_) {
    // Opened as the store opens it: a FIFO swapped in since the look above
    // is refused, not waited on.
    SqliteFileGuard::Install();
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      CloseDatabase();
      return state;
    }
    dbDevice_ = info.st_dev;
    dbInode_ = info.st_ino;
  }
  if (!settling_) {
    // The hosts' own lock, which a writer holds until its save has returned
    // (this process's storage holds it while it settles): held, the writer
    // tells when it lets go.
    if (SqliteLockFile::HeldByAnother(file_)) {
      retry_ = true;
      return seen_;
    }
  }
  // Tried once, never waited for: a writer at work is looked at again at
  // its next notification, from the event loop.
  int rc =
      version_ ? SQLITE_OK : sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &version_, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_step(version_);
  if (rc == SQLITE_ROW)
    state.version = sqlite3_column_int64(version_, 0);
  sqlite3_reset(version_);
  if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) {
    // A writer is at work: what it commits is seen at the next look.
    retry_ = true;
    state = seen_;
  }
  return state;
}

bool PreferenceWatcher::Check() {
  Start();
  const bool concerned = Drain();
  if (!retry_ && !pending_ && !Polling() && !concerned && known_)
    return false;
  // Between two looks, what came is kept for the next one, which
  // WaitMilliseconds says is due.
  const auto now = std::chrono::steady_clock::now();
  if (now >= lastLook_ + std::chrono::milliseconds(LookEveryMilliseconds)) {
    lastLook_ = now; // a new round of looks
    looks_ = 0;
  }
  if (known_ && !Polling() && !retry_ && looks_ >= LooksAtOnce) {
    pending_ = true;
    return false;
  }
  pending_ = false;
  retry_ = false;
  // Only looks that found nothing count: each change is told at once.
  const bool changed = Look();
  looks_ = changed ? 0 : looks_ + 1;
  return changed;
}

bool PreferenceWatcher::Look() {
  // The watch first, then the look: what happens after the look is
  // notified, what happened before it is seen by it.
  AddWatch();
  const State now = Current();
  if (known_ && now == seen_)
    return false;
  seen_ = now;
  known_ = true;
  return true;
}

bool PreferenceWatcher::Wait(int milliseconds) {
  const int fd = Descriptor();
  int timeout = WaitMilliseconds();
  if (milliseconds >= 0 && (timeout < 0 || milliseconds < timeout))
    timeout = milliseconds;
  pollfd ready = {fd, POLLIN, 0};
  while (poll(&ready, fd >= 0 ? 1 : 0, timeout) < 0 && errno == EINTR) {
  }
  return Check();
}

void PreferenceWatcher::Settle() {
  Start();
  // What the notifications tell stays to be read: a save may have brought in
  // another's changes, which the look they cause lets the session take in.
  retry_ = false;
  settling_ = true;
  seen_ = Current();
  settling_ = false;
  known_ = !retry_;
}

bool PreferenceWatcher::TakeLetGo() {
  Start();
  if (Drain())
    retry_ = true; // the next Check looks, as it would have for these
  const bool letGo = letGo_;
  letGo_ = false;
  return letGo;
}
