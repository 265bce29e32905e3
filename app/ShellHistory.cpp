// SPDX-License-Identifier: Apache-2.0
#include "ShellHistory.h"

#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <editline/readline.h>
#include <fcntl.h>
#include <histedit.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Opens the history file for reading as it may be used: a failure of cause
// Missing, with nothing to say, when it is not there yet; any other failure
// when it is there but must not be read (a link, not a regular file, too
// large).
Expected<int> OpenExisting(const std::string& file) {
  const Expected<int> opened = RegularFile::Open(file, false);
  if (!opened)
    return opened;
  struct stat info;
  if (fstat(*opened, &info) == 0 &&
      static_cast<std::size_t>(info.st_size) > ShellHistory::MaxFileBytes) {
    close(*opened);
    return Failure{"it is larger than " + std::to_string(ShellHistory::MaxFileBytes) + " bytes"};
  }
  return opened;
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

std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? "" : file.substr(0, slash + 1);
}

std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The history's folder, open ("" for the current one), and what it is.
struct OpenFolder {
  int fd;
  struct stat info;
};

Expected<OpenFolder> OpenFolderOf(const std::string& folder) {
  OpenFolder opened;
  opened.fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened.fd < 0 || fstat(opened.fd, &opened.info) != 0) {
    Failure failure{std::strerror(errno)};
    if (opened.fd >= 0)
      close(opened.fd);
    return failure;
  }
  return opened;
}

// The folder open as the lock is taken on it, when it is the user's alone.
Expected<int> OpenOwnFolder(const std::string& folder) {
  const Expected<OpenFolder> opened = OpenFolderOf(folder);
  if (!opened)
    return opened.Why();
  const struct stat& info = opened->info;
  if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
    close(opened->fd);
    return Failure{info.st_uid != geteuid()
                       ? "its folder belongs to another user (uid " + std::to_string(info.st_uid) +
                             ")"
                       : "its folder is open to other users (mode " + Octal(info.st_mode) + ")"};
  }
  return opened->fd;
}

// Takes the lock on `folder`, waiting at most `milliseconds`; another user
// who got in before the folder was closed may hold it for good. A Ctrl-C
// pending or typed meanwhile ends the wait.
bool Lock(int folder, int milliseconds, std::string& problem) {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  int interrupts = -1;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  int step = 1;
  bool locked = false;
  for (;;) {
    if (flock(folder, LOCK_EX | LOCK_NB) == 0) {
      locked = true;
      break;
    }
    if (errno == EINTR)
      continue;
    if (errno != EWOULDBLOCK) {
      problem = std::strerror(errno);
      break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      problem = "another program has held the lock of its folder for " +
                std::to_string(milliseconds) + " ms";
      break;
    }
    if (interrupts < 0)
      interrupts = signalfd(-1, &interrupt, SFD_CLOEXEC | SFD_NONBLOCK);
    // flock tells no one of its release: look again soon, then less often.
    pollfd ready = {interrupts, POLLIN, 0};
    const int got = poll(&ready, 1, static_cast<int>(std::min<long long>(left, step)));
    step = std::min(step * 2, 100);
    signalfd_siginfo taken;
    if (got > 0 && read(interrupts, &taken, sizeof taken) == static_cast<ssize_t>(sizeof taken)) {
      problem = "the wait for the lock of its folder was cancelled (Ctrl-C)";
      break;
    }
  }
  if (interrupts >= 0)
    close(interrupts);
  return locked;
}

std::string Reason(const std::string& file, const std::string& problem) {
  return problem == "it is a symbolic link"
             ? problem + ", which is not followed; " + file + " is left alone"
             : problem;
}
} // namespace

bool ShellHistory::Load(const std::string& file, std::string& problem) {
  const Expected<int> fd = OpenExisting(file);
  if (!fd && fd.Cause() == Failure::Cause::Missing)
    return true;
  if (!fd) {
    problem = Reason(file, fd.Error());
    return false;
  }
  read_history(NameOf(*fd).c_str()); // a file of no history holds no lines to recall
  close(*fd);
  return true;
}

bool ShellHistory::ClaimFolder(const std::string& file, std::string& told, std::string& problem) {
  told.clear();
  const std::string folder = FolderOf(file);
  const Expected<OpenFolder> opened = OpenFolderOf(folder);
  if (!opened) {
    problem = opened.Error();
    return false;
  }
  const struct stat& info = opened->info;
  const std::string shown = folder.empty() ? "." : folder.substr(0, folder.size() - 1);
  bool claimed = true;
  if (info.st_uid != geteuid()) {
    problem = "its folder " + shown + " belongs to another user (uid " +
              std::to_string(info.st_uid) + "), who could read or change it";
    claimed = false;
  } else if ((info.st_mode & 077) != 0) {
    // On the folder opened, so that it is the one checked.
    if (fchmod(opened->fd, info.st_mode & 0700) == 0) {
      told = "the history folder " + shown + " was open to other users (mode " +
             Octal(info.st_mode) + "); it is now " + Octal(info.st_mode & 0700) +
             ", as it holds your history";
    } else {
      problem = "its folder " + shown + " is open to other users (mode " + Octal(info.st_mode) +
                ") and cannot be closed to them: " + std::strerror(errno);
      claimed = false;
    }
  }
  close(opened->fd);
  return claimed;
}

bool ShellHistory::Keep(const std::string& file, const std::string& line, int limit,
                        int waitMilliseconds, std::string& problem) {
  const std::string folder = FolderOf(file);
  const Expected<int> ownFolder = OpenOwnFolder(folder);
  if (!ownFolder) {
    problem = ownFolder.Error();
    return false;
  }
  const int lock = *ownFolder;
  if (!Lock(lock, waitMilliseconds, problem)) {
    close(lock);
    return false;
  }
  bool kept = false;
  HistEvent event;
  History* lines = history_init();
  const Expected<int> opened = OpenExisting(file);
  const int existing = opened ? *opened : -1;
  if (!lines) {
    problem = std::strerror(ENOMEM);
  } else if (!opened && opened.Cause() != Failure::Cause::Missing) {
    problem = Reason(file, opened.Error());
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
