// SPDX-License-Identifier: Apache-2.0
#include "ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace zeq_edges {

ScratchFolder::ScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, so both cases fall back to /tmp. The name must end in the six
  // X's, because mkdtemp rejects a template without them.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zeq-edges.XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so after success the string itself holds
  // the path of the new folder.
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a scratch folder from " + pattern);
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Tests may leave folders read-only; make them writable to remove them.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

FolderSnapshot Snapshot(const std::string& folder) {
  FolderSnapshot snapshot;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    std::string name = fs::relative(path, folder).string();
    // Links are tested first because is_directory() follows them: a link to a folder would
    // otherwise be recorded as "folder" and a changed target would go unnoticed.
    if (it->is_symlink())
      snapshot[name] = "link " + fs::read_symlink(path).string();
    else if (it->is_directory())
      snapshot[name] = "folder";
    else
      snapshot[name] = "file " + ReadFile(path.string());
  }
  return snapshot;
}

// The pass over `after` finds new and changed entries, the pass over `before` finds the removed
// ones, so "-" lines come last. With a = "file 1" and b before, and a = "file 2" and c after, the
// result is "~ a", "+ c", "- b".
std::string Differences(const FolderSnapshot& before, const FolderSnapshot& after) {
  std::string lines;
  for (const auto& entry : after) {
    auto old = before.find(entry.first);
    if (old == before.end())
      lines += "+ " + entry.first + "\n";
    else if (old->second != entry.second)
      lines += "~ " + entry.first + "\n";
  }
  for (const auto& entry : before)
    if (!after.count(entry.first))
      lines += "- " + entry.first + "\n";
  return lines;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  if (!file)
    throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
  std::error_code error;
  // symlink_status looks at the entry itself, so a link whose target is gone still counts as
  // existing.
  return fs::exists(fs::symlink_status(path, error));
}

} // namespace zeq_edges
