// SPDX-License-Identifier: Apache-2.0
#include "ChildHold.h"

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

namespace zeq_edges {

// Forks a child that reports the verdict of `take` as one byte through one pipe, then blocks on a
// second until the destructor closes its write end.
ChildHold::ChildHold(const std::function<bool()>& take) {
  int ready[2], release[2];
  if (pipe(ready) != 0)
    return;
  if (pipe(release) != 0) {
    close(ready[0]);
    close(ready[1]);
    return;
  }
  child_ = fork();
  if (child_ == 0) {
    close(ready[0]);
    // The child's own copy, left open, would keep its read below from ever ending.
    close(release[1]);
    const char told = take() ? 'y' : 'n';
    if (write(ready[1], &told, 1) != 1)
      _exit(1);
    // Until the test lets go: the end of the pipe.
    char none;
    while (read(release[0], &none, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  // So a child that dies before reporting ends the read, leaving 'n'.
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char told = 'n';
  if (child_ > 0)
    while (read(ready[0], &told, 1) < 0 && errno == EINTR) {
    }
  held_ = told == 'y';
  close(ready[0]);
}

ChildHold::~ChildHold() {
  // Must precede the wait, since the child exits only at this pipe's end.
  if (release_ >= 0)
    close(release_);
  if (child_ > 0)
    waitpid(child_, nullptr, 0);
}

} // namespace zeq_edges
