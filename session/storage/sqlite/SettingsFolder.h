// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SETTINGS_FOLDER_H
#define ZEQ_HOST_SETTINGS_FOLDER_H

#include "Expected.h"
#include "Warn.h"

#include <string>

#include <sys/types.h>

/// The settings folder the SQLite store keeps its files in, the user's
/// own: made 0700, its files 0600, and a folder or a file of the user's
/// open to others closed to them, with one notice for the folder.
class SettingsFolder {
public:
  static constexpr mode_t FolderMode = 0700;
  static constexpr mode_t FileMode = 0600;

  SettingsFolder(std::string folder, Warn warn);

  /// Makes the folder and the folders above it.
  Expected<void> Make() const;
  /// Whether the folder may hold the user's preferences: false, with `why`
  /// set, when it belongs to another user (unless it is root's and open to
  /// no one's writes), as ssh refuses a key file others can reach. A folder
  /// that does not exist yet is the user's to make.
  bool Vet(std::string& why) const;
  /// Closes the folder to other users (once per session; a folder that
  /// does not exist yet is looked at again the next time); true when it
  /// was open to them and is closed now.
  bool TightenOnce();
  /// Closes `file`, when it is a regular file of the user's, to others.
  void TightenFile(const std::string& file) const;
  const std::string& Path() const { return folder_; }

private:
  bool Tighten(const std::string& path, mode_t most) const;

  std::string folder_;
  Warn warn_;
  bool checked_ = false;
};

#endif
