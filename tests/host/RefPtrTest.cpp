// SPDX-License-Identifier: Apache-2.0
// The reference holder: every way a holder is made, copied, moved, set and
// dropped leaves the object's count as it found it, and frees it with the
// last reference.
#include "ZEQRefPtr.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

struct Counted {
  int references = 1;
  bool* freed;
  explicit Counted(bool* freedFlag) : freed(freedFlag) {}
  unsigned AddRef() { return static_cast<unsigned>(++references); }
  unsigned Release() {
    const int left = --references;
    if (left == 0) {
      *freed = true;
      delete this;
    }
    return static_cast<unsigned>(left);
  }
};

using Held = ZEQRefPtr<Counted>;

TEST(RefPtrTest, AdoptedTakesOverTheCreatorsReference) {
  bool freed = false;
  {
    Held held = Held::Adopt(new Counted(&freed));
    EXPECT_EQ(held->references, 1);
  }
  EXPECT_TRUE(freed);
}

TEST(RefPtrTest, EachHolderHoldsOneReference) {
  bool freed = false;
  auto* object = new Counted(&freed);
  {
    Held first(object);
    EXPECT_EQ(object->references, 2);
    Held copy = first;
    EXPECT_EQ(object->references, 3);
    Held moved = std::move(copy);
    EXPECT_EQ(object->references, 3);
    EXPECT_FALSE(copy);
    Held assigned;
    assigned = moved;
    EXPECT_EQ(object->references, 4);
    assigned = assigned; // itself: nothing changes
    EXPECT_EQ(object->references, 4);
    assigned = nullptr;
    EXPECT_EQ(object->references, 3);
    moved.reset();
    moved.reset();
    EXPECT_EQ(object->references, 2);
  }
  EXPECT_EQ(object->references, 1);
  EXPECT_FALSE(freed);
  object->Release();
  EXPECT_TRUE(freed);
}

TEST(RefPtrTest, SettingAnotherObjectDropsTheFirst) {
  bool firstFreed = false, secondFreed = false;
  Held held = Held::Adopt(new Counted(&firstFreed));
  held = Held::Adopt(new Counted(&secondFreed));
  EXPECT_TRUE(firstFreed);
  EXPECT_FALSE(secondFreed);
  held.reset();
  EXPECT_TRUE(secondFreed);
  EXPECT_EQ(held.get(), nullptr);
}

} // namespace
