// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TESTS_EDGES_CHILD_HOLD_H
#define ZEQ_TESTS_EDGES_CHILD_HOLD_H

#include <functional>

#include <sys/types.h>

namespace zeq_edges {

/// A child process that takes something (a lock, descriptors, a user's
/// last notification instances) and holds it until this is destroyed, as
/// another program or another user would: `take` runs in the child after
/// the fork, and what it opened stays open there.
class ChildHold {
public:
  /// Returns once the child has run `take`.
  explicit ChildHold(const std::function<bool()>& take);
  /// Lets the child go, and waits for it.
  ~ChildHold();
  ChildHold(const ChildHold&) = delete;
  ChildHold& operator=(const ChildHold&) = delete;

  /// Whether `take` said it had what it was to take.
  bool Held() const { return held_; }

private:
  pid_t child_ = -1;
  int release_ = -1;
  bool held_ = false;
};

} // namespace zeq_edges

#endif
