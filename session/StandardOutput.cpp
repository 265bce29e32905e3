// SPDX-License-Identifier: Apache-2.0
#include "StandardOutput.h"

#include "OutputBuffer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

int StandardOutput::Close(const char* program, int status, std::ostream& out, std::ostream& err) {
  // A stream that failed earlier keeps no errno: the reason is known only
  // when the failing write is this flush, or when the stream's buffer kept
  // it, whichever write it was.
  const bool failedBefore = out.bad();
  errno = 0;
  out.flush();
  int reason = !failedBefore && out.bad() ? errno : 0;
  if (const auto* kept = dynamic_cast<const OutputBuffer*>(out.rdbuf()))
    reason = kept->Failure() ? kept->Failure() : reason;
  bool failed = out.bad();
  if (std::fflush(stdout) != 0) {
    failed = true;
    reason = errno;
  }
  // Nothing left to write to a descriptor already closed is no failure;
  // a write that met it was counted above.
  if (close(STDOUT_FILENO) != 0 && errno != EBADF) {
    failed = true;
    reason = errno;
  }
  if (!failed)
    return status;
  err << program << ": error: cannot write the standard output"
      << (reason ? std::string(": ") + std::strerror(reason) : std::string()) << '\n';
  err.flush();
  return status == 0 ? WriteFailed : status;
}
