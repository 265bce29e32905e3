// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_BENCH_FREE_CORES_H
#define ZEQ_BENCH_FREE_CORES_H

/// How many of the cores this process may run on were idle over a short
/// look at the kernel's counters: a threaded benchmark means something only
/// when each of its threads has a core to itself.
struct FreeCores {
  int allowed = 0;
  /// Cores at least nine tenths idle while sampled.
  int free = 0;
  /// Samples for a fifth of a second. Where the counters cannot be read,
  /// no core counts as free.
  static FreeCores Sample();
};

#endif
