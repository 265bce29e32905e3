// SPDX-License-Identifier: Apache-2.0
// Threads make and free cells of one pool at once: no cell is handed out
// twice, and what a thread writes in its cells stays there.
#include "AllAtOnce.h"

#include "ZEQFrmObjectPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {
constexpr int Threads = 8;
constexpr int Cells = 700; // more than a chunk holds, per thread

TEST(ObjectPoolConcurrencyTest, ThreadsMakeAndFreeCellsAtOnce) {
  ZEQFrmObjectPool pool(128);
  std::vector<std::vector<std::uintptr_t*>> held(Threads);
  std::vector<int> wrong(Threads);
  AllAtOnce(Threads, [&](int t) {
    const auto mark = [t](int i) { return std::uintptr_t(t) << 32 | std::uintptr_t(i); };
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < Cells; ++i) {
        auto* cell = static_cast<std::uintptr_t*>(pool.Allocate());
        if (!cell) {
          ++wrong[t];
          continue;
        }
        *cell = mark(i);
        held[t].push_back(cell);
      }
      // Every other one goes, and the next round fills the holes.
      std::vector<std::uintptr_t*> kept;
      for (std::size_t i = 0; i < held[t].size(); ++i) {
        if (i % 2)
          pool.Free(held[t][i]);
        else
          kept.push_back(held[t][i]);
      }
      held[t] = kept;
    }
    for (std::uintptr_t* cell : held[t])
      wrong[t] += (*cell >> 32) != std::uintptr_t(t);
  });
  std::set<std::uintptr_t*> all;
  for (int t = 0; t < Threads; ++t) {
    EXPECT_EQ(wrong[t], 0) << "thread " << t;
    all.insert(held[t].begin(), held[t].end());
  }
  std::size_t count = 0;
  for (const auto& cells : held)
    count += cells.size();
  EXPECT_EQ(all.size(), count);
  for (std::uintptr_t* cell : all)
    pool.Free(cell);
}
} // namespace
