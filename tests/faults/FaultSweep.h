// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TESTS_FAULT_SWEEP_H
#define ZEQ_TESTS_FAULT_SWEEP_H

#include <functional>
#include <memory>
#include <string>

/// One operation of the module run under fault injection. A sweep makes a
/// new scenario for every run: Arrange builds what the operation needs while
/// no fault is armed, Act runs the operation with one fault armed, Check
/// looks at the outcome once faults are disarmed. The scenario's destructor
/// releases what it holds; the frame has been reset by then.
class SweepScenario {
public:
  virtual ~SweepScenario() = default;
  virtual void Arrange() {}
  virtual void Act() = 0;
  /// `fault` is the 1-based index of the fault that fired, 0 when none did.
  virtual void Check(long fault) = 0;
};

using ScenarioFactory = std::function<std::unique_ptr<SweepScenario>()>;

/// Runs the scenario with the k-th allocation through the host's allocator
/// failing, for k = 1, 2, ... until a run makes fewer than k allocations, and
/// checks after each run that no object or reference outlives the host's
/// reset. Returns the number of runs in which a failure was injected.
long SweepAllocationFailures(const std::string& name, const ScenarioFactory& make);

/// The same with the k-th host operation throwing HostFault. A run in which
/// the k-th operation was reached must end with the exception leaving Act:
/// the module catches none. Returns the number of exceptions injected.
long SweepHostExceptions(const std::string& name, const ScenarioFactory& make);

/// Builds a factory for a scenario type constructed from `args`.
template <class Scenario, class... Args> ScenarioFactory Make(Args... args) {
  return [=] { return std::unique_ptr<SweepScenario>(new Scenario(args...)); };
}

#endif
