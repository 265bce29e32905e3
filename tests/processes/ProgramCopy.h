// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TESTS_PROCESSES_PROGRAM_COPY_H
#define ZEQ_TESTS_PROCESSES_PROGRAM_COPY_H

#include "HostProcess.h"

#include <string>
#include <sys/types.h>

namespace zeq_edges {

/// The built zeq-host with its libraries, modules and resources, copied
/// into a folder that everyone may read, for runs as another user: the
/// build tree may lie below a folder that user cannot enter.
class ProgramCopy {
public:
  /// Copies into `folder`, which must not exist yet.
  explicit ProgramCopy(const std::string& folder);

  const std::string& Program() const { return program_; }
  /// What a run of the copy needs in its environment beside the test's own.
  Environment Needs() const;
  /// Why the user `uid` cannot run the copy (a folder above it that user
  /// cannot enter); empty when it can.
  std::string UnreachableBy(uid_t uid, gid_t gid) const;

private:
  std::string bin_;
  std::string resources_;
  std::string program_;
};

} // namespace zeq_edges

#endif
