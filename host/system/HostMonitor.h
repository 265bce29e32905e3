// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_MONITOR_H
#define ZEQ_HOST_MONITOR_H

#include "ZEQResult.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

/// One host operation as the monitor recorded it: its name and its arguments
/// rendered as text.
struct HostCall {
  std::string operation;
  std::vector<std::string> arguments;
  bool operator==(const HostCall& other) const {
    return operation == other.operation && arguments == other.arguments;
  }
};

/// What the monitor keeps of one live object: its reference count, which
/// the object counts on alone, and the links of the list of live objects.
/// The list is touched only when an object is made or destroyed, so that
/// counting references costs one atomic operation on the object itself.
/// The links are kept disguised (see HostMonitor.cpp): the list must not
/// make a leaked object look reachable to the leak checker.
struct HostObjectRecord {
  std::atomic<ULONG> references{1};
  bool adhered = false; // the object has an adhesion recorded beside it
  std::uintptr_t previous = 0;
  std::uintptr_t next = 0;
};

/// The exception that an injected fault raises from a host operation.
class HostFault : public std::runtime_error {
public:
  explicit HostFault(const std::string& operation)
      : std::runtime_error("injected fault in " + operation) {}
};

/// The host's window on what its clients do to it. Host operations that a
/// module calls report here; tests turn on recording and fault injection
/// through it. When nothing watches, a report costs one relaxed load.
class HostMonitor {
public:
  static HostMonitor& Instance();

  /// True while recording or a fault injection is armed.
  static bool Watching() { return watching_.load(std::memory_order_relaxed); }

  /// Called by a host operation. Records it when recording, counts it, and
  /// throws HostFault when an armed fault designates this call.
  void Call(const char* operation, std::vector<std::string> arguments = {});

  /// Reports `operation` only when watched; `arguments` is evaluated lazily.
  template <class ArgumentsFn> static void Report(const char* operation, ArgumentsFn&& arguments) {
    if (Watching())
      Instance().Call(operation, arguments());
  }
  static void Report(const char* operation) {
    if (Watching())
      ReportWatched(operation);
  }
  /// Report's watched path, kept out of line: an operation called for every
  /// selected component then carries no frame or temporaries of its own.
  [[gnu::cold, gnu::noinline]] static void ReportWatched(const char* operation);

  // Recording.
  void StartRecording();
  void StopRecording();
  std::vector<HostCall> Calls() const;
  void ClearCalls();

  // Faults in host operations.
  /// The k-th reported host operation from now (1-based) throws HostFault.
  void ThrowAtCall(long k);
  /// The `occurrence`-th call of `operation` from now throws HostFault.
  void ThrowOn(const std::string& operation, long occurrence = 1);
  /// Host operations reported since the last reset.
  long CallCount() const;

  // Allocation faults, for the object allocator.
  /// Called by the allocator: true when this allocation must fail.
  bool AllocationFails();
  void FailAllAllocations(bool fail);
  /// The k-th allocation from now (1-based) fails; later ones succeed.
  void FailAllocationAt(long k);
  long AllocationCount() const { return allocations_.load(); }

  // Object accounting, kept by the object base.
  void ObjectCreated(HostObjectRecord& record);
  void ObjectDestroyed(HostObjectRecord& record);
  long LiveObjects() const;
  /// The references that live objects hold, summed when asked.
  long OutstandingReferences() const;

  /// Clears recording, faults and counters. Object accounting is kept,
  /// because objects that outlive a reset are still alive.
  void Reset();

private:
  HostMonitor() = default;
  void UpdateWatching();

  static std::atomic<bool> watching_;
  mutable std::mutex mutex_;
  bool recording_ = false;
  std::vector<HostCall> calls_;
  long callCount_ = 0;
  long throwAtCall_ = 0;
  std::string throwOperation_;
  long throwOccurrence_ = 0;
  std::atomic<long> allocations_{0};
  std::atomic<bool> failAll_{false};
  std::atomic<long> failAt_{0};
  mutable std::mutex objectsMutex_;
  std::uintptr_t objects_ = 0; // disguised, newest first
  long live_ = 0;
};

#endif
