// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_REGULAR_FILE_H
#define ZEQ_HOST_REGULAR_FILE_H

#include "Expected.h"

#include <cstddef>
#include <string>

/// Opens and reads the files the programs take from outside (products,
/// catalogs, the icon list, window settings, the shell's history). Only a
/// regular file is read: a FIFO in its place would block the program in
/// open, and a device such as /dev/zero would feed it without end. Reads are
/// bounded, so that a file far larger than its kind ever is costs nothing.
class RegularFile {
public:
  /// Opens `path` for reading without waiting (a FIFO opens at once, and is
  /// then refused) and keeps it only when it is a regular file; with
  /// `followLink` false a symbolic link is refused too. The descriptor
  /// (close-on-exec, blocking reads; the caller closes it), or why not, such
  /// as "it is a FIFO, not a regular file"; the cause is Missing only when
  /// nothing is there, Denied when the user may not read it.
  static Expected<int> Open(const std::string& path, bool followLink = true);

  /// All of the open file `fd`; a failure when it holds more than `limit`
  /// bytes or cannot be read.
  static Expected<std::string> ReadAll(int fd, std::size_t limit);

  /// Open, then ReadAll; the file is closed again.
  static Expected<std::string> Read(const std::string& path, std::size_t limit);
};

#endif
