// SPDX-License-Identifier: Apache-2.0
#include "SettingsFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {
/// The bits of `mode` others have, as "0755" would show them.
std::string Octal(mode_t mode) {
  // Four octal digits and the terminator fit: the mask drops the file type bits, so 0100644 is
  // shown as "0644".
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}
} // namespace

SettingsFolder::SettingsFolder(std::string folder, Warn warn)
    : folder_(std::move(folder)), warn_(std::move(warn)) {}

Expected<void> SettingsFolder::Make() const {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(folder_).lexically_normal();
  // A trailing slash leaves no filename after normalising: "/a/b/" needs two steps up to reach
  // "/a", "/a/b" only one. With one step for both, create_directories would make the folder itself
  // with the umask's mode, and the mkdir below would find it there and leave that mode.
  const std::filesystem::path parent =
      folder.has_filename() ? folder.parent_path() : folder.parent_path().parent_path();
  // Empty for a bare relative name such as "prefs", which has nothing above it to make.
  if (!parent.empty())
    std::filesystem::create_directories(parent, error);
  // The user's alone, as any folder that holds what a user did.
  if (!error && mkdir(folder_.c_str(), FolderMode) != 0 && errno != EEXIST)
    error = std::error_code(errno, std::generic_category());
  if (error)
    return Failure{"cannot make the folder: " + error.message()};
  return {};
}

bool SettingsFolder::Vet(std::string& why) const {
  struct stat info;
  if (stat(folder_.c_str(), &info) != 0)
    return true;
  if (!S_ISDIR(info.st_mode)) {
    why = "the settings folder " + folder_ + " is not a folder";
    return false;
  }
  // Root's folder passes at 0755 but not at 0775, where 022 leaves 020. The user's own passes with
  // any mode, as TightenOnce deals with that.
  if (info.st_uid == geteuid() || (info.st_uid == 0 && (info.st_mode & 022) == 0))
    return true;
  why = "the settings folder " + folder_ + " belongs to another user (uid " +
        std::to_string(info.st_uid) + ", mode " + Octal(info.st_mode) +
        ") and is not used: that user could read or replace your preferences";
  return false;
}

bool SettingsFolder::TightenOnce() {
  if (checked_)
    return false;
  struct stat info;
  if (stat(folder_.c_str(), &info) != 0)
    return false;
  // Set before the attempt, so a chmod that fails is neither tried nor warned about again.
  checked_ = true;
  return Tighten(folder_, FolderMode);
}

void SettingsFolder::TightenFile(const std::string& file) const {
  Tighten(file, FileMode);
}

bool SettingsFolder::Tighten(const std::string& path, mode_t most) const {
  // A folder is followed; a file that is a link is to a file of the user's
  // choosing, left as it is.
  const bool folder = most == FolderMode;
  struct stat info;
  // Only group and other bits beyond the limit count: 0755 against 0700 leaves 055, while 0500
  // leaves nothing and is not touched.
  if ((folder ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0 ||
      info.st_uid != geteuid() || (info.st_mode & ~most & 077) == 0)
    return false;
  if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
    return false;
  // Masking only takes bits away: 0550 becomes 0500, not 0700.
  if (chmod(path.c_str(), info.st_mode & most) != 0) {
    if (folder)
      warn_("the settings folder " + path + " is open to other users (mode " + Octal(info.st_mode) +
            ") and cannot be closed to them: " + std::strerror(errno));
    return false;
  }
  if (folder)
    warn_("the settings folder " + path + " was open to other users (mode " + Octal(info.st_mode) +
          "); it is now " + Octal(info.st_mode & most) + ", as it holds your preferences");
  return true;
}
