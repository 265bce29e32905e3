// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SHELL_HISTORY_H
#define ZEQ_HOST_SHELL_HISTORY_H

#include <cstddef>
#include <string>

/// The file the shell keeps its line history in, shared by the user's shells
/// running at once. A line is added under a lock on the file's folder, to
/// the file as it stands then, and the whole is written to a new file beside
/// it that is renamed over the old: a shell killed at any moment leaves the
/// old file or the new one, never a shorter or an empty one. The file must
/// be a regular file: a symbolic link there is neither followed nor
/// replaced, and a FIFO never blocks the shell. The folder must be the
/// user's alone, and the wait for its lock has an end, which a Ctrl-C
/// brings at once.
class ShellHistory {
public:
  /// The largest history file read.
  static constexpr std::size_t MaxFileBytes = 64u << 20;
  /// How long Keep waits for the folder's lock unless told otherwise.
  static constexpr int DefaultLockWaitMilliseconds = 5000;

  /// Makes the folder of `file` the user's alone: one open to others is
  /// closed to them, and `told` says so (else it is left empty). False, with
  /// `problem` set, when it is another user's or cannot be closed: the
  /// history is then not kept there.
  static bool ClaimFolder(const std::string& file, std::string& told, std::string& problem);

  /// Reads `file` into the terminal's line history. True when it was read
  /// or is not there yet; false, with `problem` set, when it cannot be used.
  static bool Load(const std::string& file, std::string& problem);

  /// Adds `line` to `file`, keeping its last `limit` lines, after waiting
  /// at most `waitMilliseconds` for the folder's lock; a Ctrl-C (SIGINT,
  /// blocked by the shell meanwhile) ends the wait. False, with `problem`
  /// set, when that could not be done; the file is then unchanged.
  static bool Keep(const std::string& file, const std::string& line, int limit,
                   int waitMilliseconds, std::string& problem);
};

#endif
