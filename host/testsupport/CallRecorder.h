// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TEST_CALL_RECORDER_H
#define ZEQ_TEST_CALL_RECORDER_H

#include "HostMonitor.h"

#include <string>
#include <vector>

namespace zeq_test {

/// Records the host operations made while it lives, in order.
class CallRecorder {
public:
  CallRecorder();
  ~CallRecorder();
  CallRecorder(const CallRecorder&) = delete;
  CallRecorder& operator=(const CallRecorder&) = delete;

  std::vector<HostCall> All() const;
  /// The calls of `operation`, in order.
  std::vector<HostCall> Named(const std::string& operation) const;
  /// The arguments of each call of `operation`, in order.
  std::vector<std::vector<std::string>> ArgumentsOf(const std::string& operation) const;
  /// The names of the calls whose name starts with `prefix`, in order.
  std::vector<std::string> Operations(const std::string& prefix = "") const;
  /// How many calls of `operation` were made.
  int Count(const std::string& operation) const;
  void Clear();
};

} // namespace zeq_test

#endif
