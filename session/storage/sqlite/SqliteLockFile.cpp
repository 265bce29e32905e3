// SPDX-License-Identifier: Apache-2.0
#include "SqliteLockFile.h"

#include "SqliteFileGuard.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr mode_t FileMode = 0600;

// A probe is over in microseconds; one stopped in the middle (a debugger)
// counts as a holder once the gate has stayed shut this long.
constexpr auto GateWait = std::chrono::milliseconds(20);
constexpr auto GateAgain = std::chrono::microseconds(50);

/// The gate: a lock of the file's first byte, of the open file and not the
/// process, apart from flock's. A probe holds it shared while it takes the
/// lock for a moment to see whether it is free, a host exclusively while it
/// tries the lock, so that no host's try ever meets a probe. False with
/// errno set when it is not had now.
bool Gate(int fd, short type) {
  struct flock range = {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &range) == 0;
}

bool GateShut() {
  return errno == EAGAIN || errno == EACCES;
}
} // namespace

SqliteLockFile::SqliteLockFile(const std::string& database) : path_(database + ".lock") {}

SqliteLockFile::~SqliteLockFile() {
  if (fd_ >= 0)
    close(fd_);
}

int SqliteLockFile::Open() {
  if (fd_ >= 0)
    return fd_;
  // Never through a link, never waiting on a FIFO, never a file of another
  // user's: a lock another may make is one another may hold.
  fd_ = SqliteFileGuard::Open(path_, O_RDWR | O_CREAT, FileMode, why_);
  struct stat held;
  // A lock file of the user's that others may open is closed to them.
  if (fd_ >= 0 && fstat(fd_, &held) == 0 && (held.st_mode & 077) != 0)
    fchmod(fd_, held.st_mode & FileMode);
  return fd_;
}

bool SqliteLockFile::Renew(bool locked) {
  const std::string made = path_ + ".new";
  unlink(made.c_str()); // one an earlier renewal left behind
  const int fd = SqliteFileGuard::Open(made, O_RDWR | O_CREAT | O_EXCL, FileMode, why_);
  if (fd < 0)
    return false;
  // Made a moment ago under a name no host opens: no one else holds it.
  if (locked && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    why_ = std::strerror(errno);
    close(fd);
    unlink(made.c_str());
    return false;
  }
  if (rename(made.c_str(), path_.c_str()) != 0) {
    why_ = std::strerror(errno);
    close(fd);
    unlink(made.c_str());
    return false;
  }
  if (fd_ >= 0)
    close(fd_);
  fd_ = fd;
  locked_ = locked;
  return true;
}

bool SqliteLockFile::IsCurrent() {
  struct stat held, current;
  if (fstat(fd_, &held) == 0 && lstat(path_.c_str(), &current) == 0 &&
      held.st_dev == current.st_dev && held.st_ino == current.st_ino)
    return true;
  close(fd_);
  fd_ = -1;
  locked_ = false;
  return false;
}

int SqliteLockFile::TryLock() {
  const auto until = std::chrono::steady_clock::now() + GateWait;
  // Where such locks are not had at all, the lock is tried without the gate.
  while (!Gate(fd_, F_WRLCK) && GateShut()) {
    if (std::chrono::steady_clock::now() >= until)
      return EWOULDBLOCK;
    std::this_thread::sleep_for(GateAgain);
  }
  const int error = flock(fd_, LOCK_EX | LOCK_NB) != 0 ? errno : 0;
  Gate(fd_, F_UNLCK);
  if (error != 0)
    return error;
  locked_ = true;
  return 0;
}

void SqliteLockFile::LetGo() {
  flock(fd_, LOCK_UN);
  locked_ = false;
  // The last notification a holder gives: a feed that found the lock held
  // waits for this, not for a time.
  futimens(fd_, nullptr);
}

bool SqliteLockFile::HeldByAnother(const std::string& database) {
  std::string why;
  const int fd = SqliteFileGuard::Open(database + ".lock", O_RDONLY, 0, why);
  if (fd < 0)
    return false;
  // A host trying the lock at this moment is about to hold it, or fails
  // because another does.
  if (!Gate(fd, F_RDLCK) && GateShut()) {
    close(fd);
    return true;
  }
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (!held)
    flock(fd, LOCK_UN);
  Gate(fd, F_UNLCK);
  close(fd);
  return held;
}

bool SqliteLockFile::IsLetGoNotice(std::uint32_t mask, const std::string& name,
                                   const std::string& base) {
  return (mask & IN_ATTRIB) != 0 && name == base + ".lock";
}
