// SPDX-License-Identifier: Apache-2.0
#include "SqliteFileGuard.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
thread_local dev_t lastDevice = 0;
thread_local ino_t lastInode = 0;

// SQLite's open, guarded. It also opens the folder (to make a new file's
// name durable) and /dev/null (to keep its files off descriptors 0 to 2):
// those stay as SQLite asks, neither can block.
int GuardedOpen(const char* path, int flags, int mode) {
  if (std::strcmp(path, "/dev/null") == 0)
    return open(path, flags | O_CLOEXEC, mode);
  int fd = open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0 && errno == ELOOP && (flags & O_ACCMODE) == O_RDONLY && !(flags & O_CREAT))
    fd = open(path, flags | O_DIRECTORY | O_CLOEXEC, mode);
  if (fd < 0)
    return fd;
  struct stat info;
  if (fstat(fd, &info) != 0 || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) ||
      (S_ISREG(info.st_mode) && info.st_uid != geteuid())) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  // The first since it was last asked: the database, not the journal that
  // its first read may open.
  if (lastInode == 0) {
    lastDevice = info.st_dev;
    lastInode = info.st_ino;
  }
  return fd;
}
} // namespace

void SqliteFileGuard::Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (vfs && vfs->iVersion >= 3 && vfs->xSetSystemCall)
      vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&GuardedOpen));
  });
}

int SqliteFileGuard::Open(const std::string& path, int flags, mode_t mode, std::string& why) {
  const int fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    why = errno == ELOOP ? "it is a link, not a file" : std::strerror(errno);
    return -1;
  }
  why = Refusal(fd);
  if (why.empty())
    return fd;
  struct stat info;
  const int error = fstat(fd, &info) == 0 && !S_ISREG(info.st_mode) ? EINVAL : EPERM;
  close(fd);
  errno = error;
  return -1;
}

bool SqliteFileGuard::TakeLastOpened(dev_t& device, ino_t& inode) {
  device = lastDevice;
  inode = lastInode;
  lastDevice = 0;
  lastInode = 0;
  return inode != 0;
}

std::string SqliteFileGuard::Refusal(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0)
    return std::strerror(errno);
  if (!S_ISREG(info.st_mode))
    return "it is not a file";
  if (info.st_uid != geteuid())
    return "it belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  return std::string();
}
