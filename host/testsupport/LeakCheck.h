// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TEST_LEAK_CHECK_H
#define ZEQ_TEST_LEAK_CHECK_H

namespace zeq_test {

/// Counts the objects and references that came into being since it was
/// made and are still alive: both are 0 when everything made meanwhile has
/// been destroyed and every reference handed out released.
class LeakCheck {
public:
  LeakCheck();
  long NewLiveObjects() const;
  long NewReferences() const;

private:
  long live_;
  long references_;
};

} // namespace zeq_test

#endif
