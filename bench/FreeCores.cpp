// SPDX-License-Identifier: Apache-2.0
#include "FreeCores.h"

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <sched.h>

namespace {
// Counts idle cores by reading the kernel's per-core tick counters twice, 200 ms apart, and
// comparing how far idle and total time grew. Both readings are maps keyed by core number, and a
// core is judged only if it appears in both and in the process's affinity mask.
struct Ticks {
  unsigned long long idle = 0, total = 0;
};

/// Per core: idle and total ticks since boot, from /proc/stat.
std::map<int, Ticks> ReadTicks() {
  std::map<int, Ticks> ticks;
  std::ifstream stat("/proc/stat");
  std::string line;
  while (std::getline(stat, line)) {
    // The line summing all cores has a space after "cpu", so the digit test drops it.
    if (line.compare(0, 3, "cpu") != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9')
      continue;
    std::istringstream fields(line.substr(3));
    int core = 0;
    fields >> core;
    Ticks t;
    unsigned long long value = 0;
    for (int field = 0; fields >> value; ++field) {
      t.total += value;
      if (field == 3 || field == 4) // idle, iowait
        t.idle += value;
    }
    ticks[core] = t;
  }
  return ticks;
}
} // namespace

FreeCores FreeCores::Sample() {
  FreeCores cores;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
    return cores;
  cores.allowed = CPU_COUNT(&allowed);
  const std::map<int, Ticks> before = ReadTicks();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::map<int, Ticks> after = ReadTicks();
  for (const auto& entry : after) {
    auto was = before.find(entry.first);
    if (!CPU_ISSET(entry.first, &allowed) || was == before.end())
      continue;
    const unsigned long long total = entry.second.total - was->second.total;
    const unsigned long long idle = entry.second.idle - was->second.idle;
    // Nine tenths in whole numbers: of 20 ticks, 18 idle pass (180 >= 180) and 17 do not. Counters
    // that did not move would pass as 0 >= 0, hence the test of total.
    if (total > 0 && idle * 10 >= total * 9)
      ++cores.free;
  }
  return cores;
}
