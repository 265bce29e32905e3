// SPDX-License-Identifier: Apache-2.0
#include "SqliteLockFile.h"

#include "SqliteFileGuard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr mode_t FileMode = 0600;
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
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0)
    return errno;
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
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

bool SqliteLockFile::IsLetGoNotice(std::uint32_t mask, const std::string& name,
                                   const std::string& base) {
  return (mask & IN_ATTRIB) != 0 && name == base + ".lock";
}
