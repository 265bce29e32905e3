// SPDX-License-Identifier: Apache-2.0
#include "RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Opens a path without waiting, keeps the descriptor only for a regular file, and reads it whole
// under a byte limit. The type is taken from the open descriptor, not from the path, so that what
// was checked is what is read, even when the path is replaced meanwhile.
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

Expected<int> RegularFile::Open(const std::string& path, bool followLink) {
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
  const int fd = open(path.c_str(), flags);
  if (fd < 0) {
    const int reason = errno;
    struct stat link;
    // ELOOP also comes from too many links along the path, so lstat tells whether the last step
    // itself is a link. It may change errno, hence the copy in `reason`.
    if (!followLink && reason == ELOOP && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      return Failure{"it is a symbolic link"};
    return Failure{std::strerror(reason), reason == ENOENT   ? Failure::Cause::Missing
                                          : reason == EACCES ? Failure::Cause::Denied
                                                             : Failure::Cause::Other};
  }
  struct stat info;
  const bool known = fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    // The text is made before close, which may overwrite the errno that fstat left.
    Failure why{known ? Kind(info.st_mode) : std::strerror(errno)};
    close(fd);
    return why;
  }
  // Reads of a regular file never wait anyway; the flag goes for clarity.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

Expected<std::string> RegularFile::ReadAll(int fd, std::size_t limit) {
  const Failure tooLarge{"it is larger than " + std::to_string(limit) + " bytes"};
  struct stat info;
  // Spares reading a file already known to be too large; exactly `limit` bytes still pass, here
  // and in the loop.
  if (fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) > limit)
    return tooLarge;
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return Failure{std::strerror(errno)};
    if (got == 0)
      return content;
    // A file that grows while it is read is measured as it is read.
    if (content.size() + static_cast<std::size_t>(got) > limit)
      return tooLarge;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

Expected<std::string> RegularFile::Read(const std::string& path, std::size_t limit) {
  const Expected<int> fd = Open(path);
  if (!fd)
    return fd.Why();
  Expected<std::string> content = ReadAll(*fd, limit);
  // ReadAll leaves the descriptor open, so it is closed here on success and failure alike.
  close(*fd);
  return content;
}
