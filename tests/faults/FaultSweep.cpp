// SPDX-License-Identifier: Apache-2.0
#include "FaultSweep.h"

#include "HostMonitor.h"
#include "HostReset.h"
#include "LeakCheck.h"
#include "ZEQApplicationFrame.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A scenario whose fault count grows past this has stopped converging.
constexpr long RunLimit = 5000;

// Repeats a scenario with one fault armed at position k = 1, 2 and so on, until a run ends without
// reaching position k. Both public functions forward to Sweep, and the FaultKind selects the
// monitor's counter and whether an exception is expected. Every run resets the host, arranges,
// arms, acts, disarms, checks, resets the frame and destroys the scenario before leaks are
// counted. An operation with two allocations takes three runs and returns 2.
enum class FaultKind { Allocation, Exception };

long Sweep(const std::string& name, const ScenarioFactory& make, FaultKind kind) {
  HostMonitor& monitor = HostMonitor::Instance();
  long injected = 0;
  for (long k = 1; k <= RunLimit; ++k) {
    SCOPED_TRACE(name + (kind == FaultKind::Allocation ? ", allocation " : ", host operation ") +
                 std::to_string(k));
    zeq_test::ResetHost();
    zeq_test::LeakCheck leaks;
    bool fired = false;
    std::string where; // the operation that threw
    {
      std::unique_ptr<SweepScenario> scenario = make();
      scenario->Arrange();
      if (::testing::Test::HasFatalFailure())
        return injected;
      // Starts the count at zero, so that k refers to operations within Act and not to those
      // Arrange made.
      monitor.Reset();
      if (kind == FaultKind::Allocation) {
        monitor.FailAllocationAt(k);
        scenario->Act();
        fired = monitor.AllocationCount() >= k;
      } else {
        monitor.ThrowAtCall(k);
        bool thrown = false;
        try {
          scenario->Act();
        } catch (const HostFault& fault) {
          thrown = true;
          where = fault.what();
        }
        fired = monitor.CallCount() >= k;
        EXPECT_EQ(thrown, fired) << (fired ? "the module caught a host exception"
                                           : "an exception came from nowhere");
      }
      // Disarm before anything is destroyed: destructors must not throw.
      monitor.Reset();
      scenario->Check(fired ? k : 0);
      ZEQApplicationFrame::Instance().Reset();
    }
    // Counted outside the inner block, because the scenario's destructor releases what it still
    // holds; inside, those objects would be reported as leaks.
    EXPECT_EQ(leaks.NewLiveObjects(), 0) << "objects left alive " << where;
    EXPECT_EQ(leaks.NewReferences(), 0) << "references never released " << where;
    zeq_test::ResetHost();
    // A recorded failure ends the sweep as well, and the run that failed is then not counted in
    // `injected`.
    if (!fired || ::testing::Test::HasFailure())
      break;
    ++injected;
  }
  std::printf("[ sweep    ] %s: %ld %s injected\n", name.c_str(), injected,
              kind == FaultKind::Allocation ? "allocation failures" : "host exceptions");
  ::testing::Test::RecordProperty(kind == FaultKind::Allocation ? "allocation_failures"
                                                                : "host_exceptions",
                                  static_cast<int>(injected));
  EXPECT_LT(injected, RunLimit) << "the sweep did not reach a run without a fault";
  return injected;
}

} // namespace

long SweepAllocationFailures(const std::string& name, const ScenarioFactory& make) {
  return Sweep(name, make, FaultKind::Allocation);
}

long SweepHostExceptions(const std::string& name, const ScenarioFactory& make) {
  return Sweep(name, make, FaultKind::Exception);
}
