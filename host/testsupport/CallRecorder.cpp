// SPDX-License-Identifier: Apache-2.0
#include "CallRecorder.h"

namespace zeq_test {

// The recorder has no state of its own: the calls lie in the shared monitor. Making a second
// recorder clears what the first had gathered, and destroying either stops the recording, so keep
// one alive at a time.
CallRecorder::CallRecorder() {
  HostMonitor::Instance().ClearCalls();
  HostMonitor::Instance().StartRecording();
}

CallRecorder::~CallRecorder() { HostMonitor::Instance().StopRecording(); }

std::vector<HostCall> CallRecorder::All() const { return HostMonitor::Instance().Calls(); }

std::vector<HostCall> CallRecorder::Named(const std::string& operation) const {
  std::vector<HostCall> found;
  for (const HostCall& call : All())
    if (call.operation == operation)
      found.push_back(call);
  return found;
}

std::vector<std::vector<std::string>> CallRecorder::ArgumentsOf(const std::string& operation) const {
  std::vector<std::vector<std::string>> found;
  for (const HostCall& call : Named(operation))
    found.push_back(call.arguments);
  return found;
}

std::vector<std::string> CallRecorder::Operations(const std::string& prefix) const {
  std::vector<std::string> names;
  // Compares only the first prefix.size() characters. An empty prefix takes every call, and a name
  // shorter than the prefix does not match.
  for (const HostCall& call : All())
    if (call.operation.compare(0, prefix.size(), prefix) == 0)
      names.push_back(call.operation);
  return names;
}

int CallRecorder::Count(const std::string& operation) const {
  return static_cast<int>(Named(operation).size());
}

void CallRecorder::Clear() { HostMonitor::Instance().ClearCalls(); }

} // namespace zeq_test
