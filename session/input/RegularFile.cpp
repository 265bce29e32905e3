// SPDX-License-Identifier: Apache-2.0
#include "RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string Kind(mode_t mode) {
  if (S_ISDIR(mode))
    return "it is a folder";
  if (S_ISFIFO(mode))
    return "it is a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "it is a device, not a regular file";
  if (S_ISSOCK(mode))
    return "it is a socket, not a regular file";
  return "it is not a regular file";
}
} // namespace

int RegularFile::Open(const std::string& path, std::string& problem, bool followLink) {
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
  const int fd = open(path.c_str(), flags);
  if (fd < 0) {
    const int reason = errno;
    struct stat link;
    if (!followLink && reason == ELOOP && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      problem = "it is a symbolic link";
    else
      problem = std::strerror(reason);
    errno = reason;
    return -1;
  }
  struct stat info;
  const bool known = fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    problem = known ? Kind(info.st_mode) : std::strerror(errno);
    close(fd);
    errno = EINVAL;
    return -1;
  }
  // Reads of a regular file never wait anyway; the flag goes for clarity.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool RegularFile::ReadAll(int fd, std::size_t limit, std::string& content, std::string& problem) {
  content.clear();
  struct stat info;
  if (fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) > limit) {
    problem = "it is larger than " + std::to_string(limit) + " bytes";
    return false;
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      problem = std::strerror(errno);
      return false;
    }
    if (got == 0)
      return true;
    // A file that grows while it is read is measured as it is read.
    if (content.size() + static_cast<std::size_t>(got) > limit) {
      problem = "it is larger than " + std::to_string(limit) + " bytes";
      content.clear();
      return false;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

bool RegularFile::Read(const std::string& path, std::size_t limit, std::string& content,
                       std::string& problem) {
  const int fd = Open(path, problem);
  if (fd < 0)
    return false;
  const bool read = ReadAll(fd, limit, content, problem);
  const int reason = errno;
  close(fd);
  errno = reason;
  return read;
}
