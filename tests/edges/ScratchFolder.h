// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TESTS_EDGES_SCRATCH_FOLDER_H
#define ZEQ_TESTS_EDGES_SCRATCH_FOLDER_H

#include <map>
#include <string>

namespace zeq_edges {

/// A fresh folder under $TMPDIR (else /tmp), removed with everything in it.
class ScratchFolder {
public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  /// Path() + "/" + name.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

/// Every entry under a folder, by path relative to it: its kind, and for a
/// file its size and contents, so that any new, changed or removed file
/// shows in a comparison.
using FolderSnapshot = std::map<std::string, std::string>;
FolderSnapshot Snapshot(const std::string& folder);
/// The entries that differ between two snapshots, one a line ("+ name",
/// "- name" or "~ name"); empty when they are equal.
std::string Differences(const FolderSnapshot& before, const FolderSnapshot& after);

/// The whole file; "" when it cannot be read.
std::string ReadFile(const std::string& path);
/// Writes `content` as the whole file (its folder must exist).
void WriteFile(const std::string& path, const std::string& content);
bool Exists(const std::string& path);

} // namespace zeq_edges

#endif
