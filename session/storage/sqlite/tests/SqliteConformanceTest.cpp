// SPDX-License-Identifier: Apache-2.0
// The SQLite backend passes what every backend must.
#include "BackendConformance.h"
#include "SqliteBackend.h"

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

/// A settings folder of its own; another program holds the store by the
/// hosts' lock file, as a host does while it saves.
class SqliteWorkstation {
public:
  SqliteWorkstation() {
    char pattern[] = "/tmp/zeq-conformance.XXXXXX";
    // The settings folder itself is not made here, and folder_ stays empty when mkdtemp fails.
    if (mkdtemp(pattern))
      folder_ = std::string(pattern) + "/settings";
  }
  ~SqliteWorkstation() {
    Release();
    // folder_ lies one level below the directory mkdtemp made, so its parent is removed: for
    // /tmp/zeq-conformance.Ab12Cd/settings, that is /tmp/zeq-conformance.Ab12Cd.
    if (!folder_.empty())
      std::filesystem::remove_all(std::filesystem::path(folder_).parent_path());
  }
  // A copy would close the same descriptor and remove the same folder a second time.
  SqliteWorkstation(const SqliteWorkstation&) = delete;
  SqliteWorkstation& operator=(const SqliteWorkstation&) = delete;

  std::unique_ptr<PreferenceBackend> Instance(std::function<void(const std::string&)> warn,
                                              int waitMilliseconds) {
    return std::make_unique<SqliteBackend>(folder_, std::move(warn),
                                           SqliteBackend::Options{waitMilliseconds, false});
  }
  void Hold() {
    std::filesystem::create_directories(folder_);
    held_ = open(Lock().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // flock belongs to this open file description, so it excludes other opens of the lock file
    // even within the test's own process.
    if (held_ >= 0)
      flock(held_, LOCK_EX);
  }
  void Release() {
    if (held_ >= 0)
      close(held_);
    // Makes a second call do nothing, as when the destructor follows a test's own Release.
    held_ = -1;
  }
  void Damage() {
    const std::string file = folder_ + "/Conformance.sqlite3";
    // Removing first gives the text a new file; instances with the old one open keep that.
    std::filesystem::remove(file);
    FILE* out = fopen(file.c_str(), "w");
    if (out) {
      fputs("these are no preferences\n", out);
      fclose(out);
    }
  }
  int SetAside() const {
    int count = 0;
    // rfind from position 0 matches only a prefix, so "Conformance.sqlite3.lock" adds 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      count += entry.path().filename().string().rfind("Conformance.sqlite3.damaged", 0) == 0;
    return count;
  }

private:
  std::string Lock() const { return folder_ + "/Conformance.sqlite3.lock"; }

  std::string folder_;
  int held_ = -1;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, BackendConformance, SqliteWorkstation);
