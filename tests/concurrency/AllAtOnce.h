// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TESTS_ALL_AT_ONCE_H
#define ZEQ_TESTS_ALL_AT_ONCE_H

#include <atomic>
#include <thread>
#include <vector>

/// Runs `work(t)` for t = 0 .. threads - 1, each on its own thread, all
/// released at the same moment, and waits for them.
template <class Work> void AllAtOnce(int threads, Work work) {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t)
    running.emplace_back([&, t] {
      ready.fetch_add(1);
      while (!go.load())
        std::this_thread::yield();
      work(t);
    });
  while (ready.load() < threads)
    std::this_thread::yield();
  go.store(true);
  for (std::thread& thread : running)
    thread.join();
}

#endif
