// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SQLITE_FILE_GUARD_H
#define ZEQ_HOST_SQLITE_FILE_GUARD_H

#include <string>

#include <sys/types.h>

/// How the store opens its files, and how SQLite opens them for it: once,
/// without following a link and without blocking (a FIFO swapped in for a
/// file would stop an open for good), then checked on the descriptor to be
/// a regular file of the user's.
class SqliteFileGuard {
public:
  /// Makes SQLite's own opens of files (the database, its journal) guarded
  /// ones; done once per process, before any connection is opened.
  static void Install();

  /// Opens `path` so, with `flags` (and `mode` when it makes the file); -1
  /// with `why` set when it cannot be opened or is not such a file, and
  /// errno ELOOP for a link, EINVAL for what is not a regular file, EPERM
  /// for a file of another user's.
  static int Open(const std::string& path, int flags, mode_t mode, std::string& why);

  /// The file the first guarded open of SQLite's on this thread since it
  /// was last asked opened; false when it opened none.
  static bool TakeLastOpened(dev_t& device, ino_t& inode);

  /// Why the descriptor `fd` is not a regular file of the user's; empty
  /// when it is.
  static std::string Refusal(int fd);
};

#endif
