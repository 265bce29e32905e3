// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TEST_HOST_RESET_H
#define ZEQ_TEST_HOST_RESET_H

namespace zeq_test {

/// Puts the host back as a new process has it: frame (windows, header
/// copies, owned headers, accesses, combos), subscriptions, dictionary,
/// repositories and their controls, catalogs, icons, the command launcher,
/// modules not yet run, and the monitor's recording, faults and counters.
/// Meta-classes survive, as they do in a real host; so does a module's own
/// static state, which only unloading it clears.
void ResetHost();

} // namespace zeq_test

#endif
