// SPDX-License-Identifier: Apache-2.0
#include "ProgramCopy.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef ZEQ_RESOURCES_FOLDER
#error "ZEQ_RESOURCES_FOLDER must name the resources of the source tree"
#endif

namespace fs = std::filesystem;

namespace zeq_edges {

// Lays out a runnable copy of the host under one folder and tells whether a given user could run
// it. The constructor fills bin and resources, and throws if a copy fails; Needs points the loader
// and the host at those two folders. UnreachableBy tries the access in a forked child, since a
// process that gives up root cannot take it back, and returns any failure as text.
ProgramCopy::ProgramCopy(const std::string& folder)
    : bin_(folder + "/bin"), resources_(folder + "/resources"), program_(bin_ + "/zeq-host") {
  const fs::path built = fs::path(HostProgram()).parent_path();
  fs::create_directories(bin_);
  fs::copy_file(HostProgram(), program_);
  // The host's libraries and the modules it loads lie beside it; the links
  // between their names are kept as links.
  for (const auto& entry : fs::directory_iterator(built)) {
    const std::string name = entry.path().filename().string();
    // The suffix may stand anywhere, so a versioned name such as libx.so.1 is copied too.
    if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos)
      fs::copy(entry.path(), bin_ + "/" + name, fs::copy_options::copy_symlinks);
  }
  fs::copy(ZEQ_RESOURCES_FOLDER, resources_, fs::copy_options::recursive);
  for (const std::string& made : {folder, bin_})
    fs::permissions(made, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

Environment ProgramCopy::Needs() const {
  // Searched before the build tree the program names, which that user may
  // not reach.
  return {"LD_LIBRARY_PATH=" + bin_, "ZEQ_RESOURCES_DIR=" + resources_};
}

std::string ProgramCopy::UnreachableBy(uid_t uid, gid_t gid) const {
  int report[2];
  if (pipe(report) != 0)
    return std::string("pipe: ") + std::strerror(errno);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    int error = 0;
    // Groups go first: after setuid the process may no longer change them. access checks the real
    // user ID, which setuid called by root also changes.
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
      error = errno;
    else if (access(program_.c_str(), X_OK) != 0 || access(resources_.c_str(), R_OK | X_OK) != 0)
      error = errno;
    const ssize_t written = write(report[1], &error, sizeof error);
    _exit(written == sizeof error ? 0 : 1);
  }
  // With this end left open, read would never see end of file if the child died without writing.
  close(report[1]);
  int error = -1;
  const bool told = child > 0 && read(report[0], &error, sizeof error) == sizeof error;
  close(report[0]);
  if (child > 0)
    waitpid(child, nullptr, 0);
  if (!told)
    return "the check as that user did not run";
  return error == 0 ? std::string()
                    : "the copy of zeq-host in " + bin_ + ": " + std::strerror(error);
}

} // namespace zeq_edges
