// SPDX-License-Identifier: Apache-2.0
#include "DamagedStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <sys/stat.h>

// Renames a damaged database to the first free name beside it, then its journal files to match,
// and warns; what was already told is remembered per object, so a new one warns afresh.
DamagedStore::DamagedStore(std::string path, std::string name)
    : path_(std::move(path)), name_(std::move(name)) {}

bool DamagedStore::MoveAside(const std::string& why, const Warn& warn) {
  std::string target;
  for (int n = 1; n < 1000; ++n) {
    std::string candidate = path_ + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
    struct stat info;
    // Only ENOENT proves a name free: lstat counts even a dangling link as taken, and after any
    // other error the next number is tried.
    if (lstat(candidate.c_str(), &info) != 0 && errno == ENOENT) {
      target = candidate;
      break;
    }
  }
  std::string problem = "the preferences " + path_ + " are damaged (" + why + ")";
  if (target.empty() || std::rename(path_.c_str(), target.c_str()) != 0) {
    std::string reason = target.empty() ? "no free name" : std::strerror(errno);
    // Keyed by damage and reason together, so a later successful move, keyed by damage alone, is
    // still told.
    if (told_.insert(why + '\n' + reason).second)
      warn.Damage(problem + " and cannot be moved aside: " + reason + "; " + name_ +
                  " starts empty");
    return false;
  }
  // A journal, a write-ahead log or its index left beside the file belongs
  // to it; none must meet a new file.
  for (const char* beside : {"-journal", "-wal", "-shm"})
    std::rename((path_ + beside).c_str(), (target + beside).c_str());
  if (told_.insert(why).second)
    warn.Damage(problem + "; moved aside to " + target + "; " + name_ + " starts empty");
  return true;
}
