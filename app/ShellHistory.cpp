// SPDX-License-Identifier: Apache-2.0
#include "ShellHistory.h"

#include "RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <editline/readline.h>
#include <fcntl.h>
#include <histedit.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Opens the history file for reading as it may be used: -1 with nothing
// to say when it is not there yet, -2 with `problem` set when it is there
// but must not be read (a link, not a regular file, too large).
int OpenExisting(const std::string& file, std::string& problem) {
  const int fd = RegularFile::Open(file, problem, false);
  if (fd < 0)
    return errno == ENOENT ? -1 : -2;
  struct stat info;
  if (fstat(fd, &info) == 0 &&
      static_cast<std::size_t>(info.st_size) > ShellHistory::MaxFileBytes) {
    close(fd);
    problem = "it is larger than " + std::to_string(ShellHistory::MaxFileBytes) + " bytes";
    return -2;
  }
  return fd;
}

// libedit reads a history by name only: the name of the descriptor already
// opened and checked, so that what it reads is that very file.
std::string NameOf(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// Removes the files in `folder` ("" or ending in '/') named `prefix` and
// six characters more.
void RemoveLeftovers(const std::string& folder, const std::string& prefix) {
  DIR* entries = opendir(folder.empty() ? "." : folder.c_str());
  if (!entries)
    return;
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
      unlink((folder + name).c_str());
  }
  closedir(entries);
}

std::string Reason(const std::string& file, const std::string& problem) {
  return problem == "it is a symbolic link"
             ? problem + ", which is not followed; " + file + " is left alone"
             : problem;
}
} // namespace

bool ShellHistory::Load(const std::string& file, std::string& problem) {
  const int fd = OpenExisting(file, problem);
  if (fd == -1)
    return true;
  if (fd == -2) {
    problem = Reason(file, problem);
    return false;
  }
  read_history(NameOf(fd).c_str()); // a file of no history holds no lines to recall
  close(fd);
  return true;
}

bool ShellHistory::Keep(const std::string& file, const std::string& line, int limit,
                        std::string& problem) {
  const std::size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
  const int lock = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0) {
    problem = std::strerror(errno);
    return false;
  }
  while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  bool kept = false;
  HistEvent event;
  History* lines = history_init();
  const int existing = OpenExisting(file, problem);
  if (!lines) {
    problem = std::strerror(ENOMEM);
  } else if (existing == -2) {
    problem = Reason(file, problem);
  } else {
    history(lines, &event, H_SETSIZE, limit);
    if (existing >= 0)
      history(lines, &event, H_LOAD, NameOf(existing).c_str());
    history(lines, &event, H_ENTER, line.c_str());
    // The lock is held: a new file left beside it is a killed shell's.
    const std::string prefix = folder + "." + file.substr(folder.size()) + ".new-";
    RemoveLeftovers(folder, prefix.substr(folder.size()));
    std::string temporary = prefix + "XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC); // made 0600
    FILE* out = fd < 0 ? nullptr : fdopen(fd, "w");
    if (!out) {
      problem = std::strerror(errno);
      if (fd >= 0)
        close(fd);
    } else {
      errno = 0;
      const bool written = history(lines, &event, H_SAVE_FP, out) != -1 && std::fflush(out) == 0 &&
                           fsync(fileno(out)) == 0;
      const int reason = errno ? errno : EIO;
      const bool closed = std::fclose(out) == 0;
      if (written && closed && rename(temporary.c_str(), file.c_str()) == 0)
        kept = true;
      else
        problem = std::strerror(written && closed ? errno : reason);
    }
    if (!kept && fd >= 0)
      unlink(temporary.c_str());
  }
  if (existing >= 0)
    close(existing);
  if (lines)
    history_end(lines);
  close(lock); // and with it the lock
  return kept;
}
