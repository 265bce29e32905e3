// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_STANDARD_OUTPUT_H
#define ZEQ_HOST_STANDARD_OUTPUT_H

#include <ostream>

/// The last step of every host program: its standard output flushed and
/// closed, and a write or a close that failed (a full disk, /dev/full, a
/// closed descriptor) told, so that output that never arrived is never an
/// exit status of 0.
class StandardOutput {
public:
  /// The exit status of a program whose work was done but whose standard
  /// output could not be written.
  static constexpr int WriteFailed = 1;

  /// Flushes `out` (the C++ stream on the standard output) and C's stdout,
  /// then closes the descriptor. When any of it failed, tells `err` in one
  /// line, "PROGRAM: error: cannot write the standard output: REASON", and
  /// returns `status`, or WriteFailed when `status` is 0. Else `status`.
  static int Close(const char* program, int status, std::ostream& out, std::ostream& err);
};

#endif
