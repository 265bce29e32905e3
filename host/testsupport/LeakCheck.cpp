// SPDX-License-Identifier: Apache-2.0
#include "LeakCheck.h"

#include "HostMonitor.h"

namespace zeq_test {

// Takes the baseline that later counts are measured from, so construct it before the code under
// test; releasing older objects can make a difference negative.
LeakCheck::LeakCheck()
    : live_(HostMonitor::Instance().LiveObjects()),
      references_(HostMonitor::Instance().OutstandingReferences()) {}

long LeakCheck::NewLiveObjects() const { return HostMonitor::Instance().LiveObjects() - live_; }

long LeakCheck::NewReferences() const {
  return HostMonitor::Instance().OutstandingReferences() - references_;
}

} // namespace zeq_test
