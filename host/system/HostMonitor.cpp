// SPDX-License-Identifier: Apache-2.0
#include "HostMonitor.h"

// Records, counts and faults host operations, and keeps an intrusive list of live objects. The
// Report functions test watching_ first, so through them a call is counted only while recording or
// a fault is armed. One mutex guards the recording and fault state, another the object list, and
// the allocation counters are atomics. UpdateWatching recomputes watching_ from the guarded state
// once something has been switched off.
std::atomic<bool> HostMonitor::watching_{false};

HostMonitor& HostMonitor::Instance() {
  static HostMonitor* monitor = new HostMonitor; // never destroyed: objects may outlive statics
  return *monitor;
}

void HostMonitor::ReportWatched(const char* operation) {
  Instance().Call(operation);
}

void HostMonitor::Call(const char* operation, std::vector<std::string> arguments) {
  bool fault = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++callCount_;
    // Both counters see every call, so that a call designated by both
    // faults throws once and leaves neither armed.
    if (throwAtCall_ > 0 && --throwAtCall_ == 0)
      fault = true;
    // The count falls only when the name matches, because the tests stop at the first false one:
    // ThrowOn with occurrence 2 lets one matching call through and faults the second.
    if (throwOccurrence_ > 0 && throwOperation_ == operation && --throwOccurrence_ == 0)
      fault = true;
    if (recording_)
      calls_.push_back(HostCall{operation, std::move(arguments)});
  }
  if (fault) {
    // Must run after the lock is released, since it takes the same non-recursive mutex, and before
    // the throw, so that watching_ drops when nothing else is armed.
    UpdateWatching();
    throw HostFault(operation);
  }
}

void HostMonitor::StartRecording() {
  std::lock_guard<std::mutex> lock(mutex_);
  recording_ = true;
  watching_.store(true);
}

void HostMonitor::StopRecording() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    recording_ = false;
  }
  UpdateWatching();
}

std::vector<HostCall> HostMonitor::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

void HostMonitor::ClearCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}

void HostMonitor::ThrowAtCall(long k) {
  std::lock_guard<std::mutex> lock(mutex_);
  throwAtCall_ = k;
  watching_.store(true);
}

void HostMonitor::ThrowOn(const std::string& operation, long occurrence) {
  std::lock_guard<std::mutex> lock(mutex_);
  throwOperation_ = operation;
  throwOccurrence_ = occurrence;
  watching_.store(true);
}

long HostMonitor::CallCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return callCount_;
}

bool HostMonitor::AllocationFails() {
  // Counts attempts, including those that are made to fail.
  long n = allocations_.fetch_add(1) + 1;
  (void)n;
  // Returns before the countdown below, so failAt_ stands still while all allocations fail.
  if (failAll_.load())
    return true;
  long at = failAt_.load();
  // Counts down over successive calls: from 3, two calls succeed and leave 2, then 1; the third
  // stores 0, which disarms the fault, and fails.
  if (at > 0) {
    if (at == 1) {
      failAt_.store(0);
      return true;
    }
    failAt_.store(at - 1);
  }
  return false;
}

void HostMonitor::FailAllAllocations(bool fail) {
  failAll_.store(fail);
}

void HostMonitor::FailAllocationAt(long k) {
  failAt_.store(k);
}

void HostMonitor::UpdateWatching() {
  std::lock_guard<std::mutex> lock(mutex_);
  watching_.store(recording_ || throwAtCall_ > 0 || throwOccurrence_ > 0);
}

void HostMonitor::Reset() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    recording_ = false;
    calls_.clear();
    callCount_ = 0;
    throwAtCall_ = 0;
    throwOperation_.clear();
    throwOccurrence_ = 0;
  }
  allocations_.store(0);
  failAll_.store(false);
  failAt_.store(0);
  UpdateWatching();
}

namespace {
// A link as the list keeps it: the record's address with every bit turned
// (0 for none), which no heap address resembles, so that the leak checker,
// scanning memory for pointers, does not count an object as reachable
// through the list.
std::uintptr_t Disguise(HostObjectRecord* record) {
  return record ? ~reinterpret_cast<std::uintptr_t>(record) : 0;
}

HostObjectRecord* Reveal(std::uintptr_t link) {
  // Turning the bits a second time restores the address.
  return link ? reinterpret_cast<HostObjectRecord*>(~link) : nullptr;
}
} // namespace

// Links the record in at the head, without searching or allocating. The list stores the record's
// address, so the record must not move until ObjectDestroyed.
void HostMonitor::ObjectCreated(HostObjectRecord& record) {
  std::lock_guard<std::mutex> lock(objectsMutex_);
  record.previous = 0;
  record.next = objects_;
  if (HostObjectRecord* first = Reveal(objects_))
    first->previous = Disguise(&record);
  objects_ = Disguise(&record);
  ++live_;
}

void HostMonitor::ObjectDestroyed(HostObjectRecord& record) {
  std::lock_guard<std::mutex> lock(objectsMutex_);
  // No previous link means the record is the head, so objects_ itself moves on. Links are copied
  // in their disguised form.
  if (HostObjectRecord* previous = Reveal(record.previous))
    previous->next = record.next;
  else
    objects_ = record.next;
  if (HostObjectRecord* next = Reveal(record.next))
    next->previous = record.previous;
  --live_;
}

long HostMonitor::LiveObjects() const {
  std::lock_guard<std::mutex> lock(objectsMutex_);
  return live_;
}

long HostMonitor::OutstandingReferences() const {
  // The lock keeps the list still but not the counts, so the sum is exact only while no other
  // thread adds or drops references.
  std::lock_guard<std::mutex> lock(objectsMutex_);
  long sum = 0;
  for (const HostObjectRecord* r = Reveal(objects_); r; r = Reveal(r->next))
    sum += static_cast<long>(r->references.load(std::memory_order_acquire));
  return sum;
}
