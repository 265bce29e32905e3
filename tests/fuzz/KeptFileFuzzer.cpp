// SPDX-License-Identifier: Apache-2.0
// libFuzzer target: any bytes as a kept-changes file. It is either read, and
// then kept again and read back as the same changes with no warning, or set
// aside with exactly one warning and nothing of it taken.
#include "KeptHistory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {
const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/zeq-kept-fuzz.XXXXXX";
    if (!mkdtemp(pattern))
      std::abort();
    return std::string(pattern);
  }();
  return folder;
}

void Remove(const std::string& path) {
  unlink(path.c_str());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = Folder() + "/ROQImpactCombo.kept";
  Remove(path + ".damaged");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) || close(fd) != 0)
    std::abort();
  int warnings = 0;
  KeptHistory kept(path, [&](const std::string&) { ++warnings; });
  const KeptHistory::Changes read = kept.Read();
  const bool setAside = access((path + ".damaged").c_str(), F_OK) == 0;
  if (setAside != (warnings == 1) || warnings > 1 || (setAside && !read.Empty()))
    std::abort();
  if (!setAside) {
    if (!kept.Keep(read))
      std::abort();
    if (!KeptHistory::Same(kept.Read(), read) || warnings != 0)
      std::abort();
  }
  Remove(path);
  Remove(path + ".damaged");
  return 0;
}
