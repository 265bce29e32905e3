// SPDX-License-Identifier: Apache-2.0
// The frame's object pool: cells lie side by side in the order they are
// made, the lowest free cell goes first, and components are made in it
// through the modeler's allocation faults.
#include "HostTest.h"

#include "HostMonitor.h"
#include "ZEQFrmObjectPool.h"
#include "ZEQFrmPLMComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace {

class ObjectPoolTest : public HostTest {};

std::uintptr_t Address(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

std::uintptr_t ChunkOf(const void* p) {
  return Address(p) & ~(std::uintptr_t(ZEQFrmObjectPool::ChunkBytes) - 1);
}

/// Fails unless each cell lies after the one before it in its chunk (right
/// after it when `adjacent`) or opens another chunk, the one before having
/// been the last its chunk holds.
void ExpectInOrder(const std::vector<void*>& cells, std::size_t cellBytes, bool adjacent = true) {
  for (std::size_t i = 1; i < cells.size(); ++i) {
    if (ChunkOf(cells[i]) == ChunkOf(cells[i - 1])) {
      if (adjacent)
        EXPECT_EQ(Address(cells[i]), Address(cells[i - 1]) + cellBytes) << "cell " << i;
      else
        EXPECT_GT(Address(cells[i]), Address(cells[i - 1])) << "cell " << i;
    } else if (adjacent) {
      EXPECT_GT(Address(cells[i - 1]) + 2 * cellBytes,
                ChunkOf(cells[i - 1]) + ZEQFrmObjectPool::ChunkBytes)
          << "cell " << i - 1 << " was not the last of its chunk";
    }
  }
}

TEST_F(ObjectPoolTest, CellsAreAlignedDistinctAndInTheOrderTheyAreMade) {
  for (std::size_t bytes : {1, 64, 88, 128, 200}) {
    SCOPED_TRACE(bytes);
    ZEQFrmObjectPool pool(bytes);
    ASSERT_EQ(pool.CellBytes() % ZEQFrmObjectPool::CellAlignment, 0u);
    ASSERT_GE(pool.CellBytes(), bytes);
    // Enough for several chunks.
    const std::size_t count = 3 * ZEQFrmObjectPool::ChunkBytes / pool.CellBytes();
    std::vector<void*> cells;
    for (std::size_t i = 0; i < count; ++i) {
      cells.push_back(pool.Allocate());
      ASSERT_NE(cells.back(), nullptr);
      EXPECT_EQ(Address(cells.back()) % ZEQFrmObjectPool::CellAlignment, 0u);
    }
    EXPECT_EQ(std::set<void*>(cells.begin(), cells.end()).size(), count);
    if (ZEQFrmObjectPool::KeepsOrder())
      ExpectInOrder(cells, pool.CellBytes());

    // Gone in another order, a new set is in order again.
    std::reverse(cells.begin() + static_cast<std::ptrdiff_t>(count / 3), cells.end());
    for (void* cell : cells)
      pool.Free(cell);
    cells.clear();
    for (std::size_t i = 0; i < count; ++i)
      cells.push_back(pool.Allocate());
    if (ZEQFrmObjectPool::KeepsOrder())
      ExpectInOrder(cells, pool.CellBytes());
    for (void* cell : cells)
      pool.Free(cell);
  }
}

TEST_F(ObjectPoolTest, TheLowestFreeCellGoesFirst) {
  if (!ZEQFrmObjectPool::KeepsOrder())
    GTEST_SKIP() << "each cell is a heap block of its own in this build";
  ZEQFrmObjectPool pool(128);
  std::vector<void*> cells;
  for (int i = 0; i < 10; ++i)
    cells.push_back(pool.Allocate());
  pool.Free(cells[7]);
  pool.Free(cells[3]);
  pool.Free(nullptr);
  EXPECT_EQ(pool.Allocate(), cells[3]);
  EXPECT_EQ(pool.Allocate(), cells[7]);
  EXPECT_EQ(Address(pool.Allocate()), Address(cells[9]) + pool.CellBytes());
}

TEST_F(ObjectPoolTest, ComponentsAreMadeSideBySideAndThroughAllocationFaults) {
  std::vector<ZEQFrmPLMComponent*> made;
  for (int i = 0; i < 100; ++i)
    made.push_back(new ZEQFrmPLMComponent(ZEQUnicodeString("Bolt"), nullptr, true));
  // Earlier objects may have left holes, which are filled first, in order.
  if (ZEQFrmObjectPool::KeepsOrder())
    ExpectInOrder(std::vector<void*>(made.begin(), made.end()), sizeof(ZEQFrmPLMComponent), false);
  HostMonitor::Instance().FailAllocationAt(1);
  EXPECT_EQ(new ZEQFrmPLMComponent(ZEQUnicodeString("Nut"), nullptr, true), nullptr);
  ZEQFrmPLMComponent* after = new ZEQFrmPLMComponent(ZEQUnicodeString("Nut"), nullptr, true);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->DisplayName(), "Nut");
  after->Release();
  for (ZEQFrmPLMComponent* component : made)
    component->Release();
}

} // namespace
