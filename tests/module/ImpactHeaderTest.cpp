// SPDX-License-Identifier: Apache-2.0
// The impact command header: factory, copies, resource file, framework.
#include "HostMonitor.h"
#include "HostReset.h"
#include "LeakCheck.h"
#include "ZEQCommandHeader.h"
#include "ZEQPLMToolbarImpactHeader.h"

#include <gtest/gtest.h>

namespace {

class ImpactHeaderTest : public ::testing::Test {
protected:
  void SetUp() override { zeq_test::ResetHost(); }
  void TearDown() override { zeq_test::ResetHost(); }

  // The caller owns the header and gives it back with Release. The three strings differ, so a test
  // can tell which one comes back from a getter.
  static ZEQPLMToolbarImpactHeader* Make() {
    return new ZEQPLMToolbarImpactHeader(ZEQString("PLMToolbarImpact1"),
                                         ZEQString("ZEQImmROQServices"),
                                         ZEQString("ZEQImmImpactAddInLMCmd"), nullptr, 1);
  }
};

} // namespace

TEST_F(ImpactHeaderTest, ResourceFileByLevel) {
  ZEQPLMToolbarImpactHeader* header = Make();
  // The first call above level 0 must not keep level 0 from answering.
  EXPECT_EQ(header->GetResourceFile(1), ZEQString("ZEQCommandHeader"));
  EXPECT_EQ(header->GetResourceFile(0), ZEQString("ZEQPLMToolbarImpactHeader"));
  EXPECT_EQ(header->GetResourceFile(-1), ZEQString("ZEQPLMToolbarImpactHeader"));
  // Level 0 and below name the header's own resource file, level 1 that of its base, and level 2
  // lies past the chain and gives an empty string.
  EXPECT_EQ(header->GetResourceFile(2), ZEQString(""));
  header->Release();
}

TEST_F(ImpactHeaderTest, FactoryMakesDefaultHeadersWhateverItIsPassed) {
  int anything = 0;
  // Null and the address of an unrelated int must give the same kind of header, so the factory may
  // not interpret its argument.
  for (void* argument : {static_cast<void*>(nullptr), static_cast<void*>(&anything)}) {
    auto* header = static_cast<ZEQCommandHeader*>(fctCreateZEQPLMToolbarImpactHeader(argument));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetMetaObject(), ZEQPLMToolbarImpactHeader::MetaObject());
    EXPECT_EQ(header->GetID(), ZEQString(""));
    EXPECT_EQ(header->GetLibraryName(), ZEQString(""));
    header->Release();
  }
}

TEST_F(ImpactHeaderTest, FactoryAndCloneGiveNullWithoutMemory) {
  ZEQPLMToolbarImpactHeader* header = Make();
  // Starts after Make, so the live header is not counted, and Make itself runs while allocations
  // still succeed.
  zeq_test::LeakCheck leaks;
  HostMonitor::Instance().FailAllAllocations(true);
  EXPECT_EQ(fctCreateZEQPLMToolbarImpactHeader(nullptr), nullptr);
  EXPECT_EQ(header->Clone(), nullptr);
  HostMonitor::Instance().FailAllAllocations(false);
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  header->Release();
}

TEST_F(ImpactHeaderTest, CloneCopiesWhatTheHostBaseCopies) {
  ZEQPLMToolbarImpactHeader* header = Make();
  // Set after construction, so the copy can only get these values from the header's current state,
  // not from the constructor arguments.
  header->SetArgument(ZEQString("PLMImpactsOn"));
  header->SetAvailability(32u, ZEQFrmStateAvailable);
  ZEQCommandHeader* copy = header->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetMetaObject(), header->GetMetaObject());
  EXPECT_EQ(copy->GetID(), ZEQString("PLMToolbarImpact1"));
  EXPECT_EQ(copy->GetArgument(), ZEQString("PLMImpactsOn"));
  EXPECT_EQ(copy->GetAvailabilityMask(), 32u);
  EXPECT_TRUE(copy->IsCopy());
  EXPECT_STREQ(copy->GetFrameworkName(), "ZEQImmROQNavBaseUI");
  EXPECT_STREQ(header->GetFrameworkName(), "ZEQImmROQNavBaseUI");
  // Copy and original are released separately; neither release stands in for the other.
  copy->Release();
  header->Release();
}

TEST_F(ImpactHeaderTest, ThrowingHostConstructorGivesTheMemoryBack) {
  zeq_test::LeakCheck leaks;
  HostMonitor::Instance().ThrowOn("ZEQCommandHeader()");
  // The exception has to reach the caller, unlike a memory shortage, which gives null. When a
  // constructor throws inside a new expression, C++ frees the storage, so no live object may
  // remain.
  EXPECT_THROW(fctCreateZEQPLMToolbarImpactHeader(nullptr), HostFault);
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
}

TEST_F(ImpactHeaderTest, IsAKindOfAnswersAsTheMetaClass) {
  ZEQPLMToolbarImpactHeader* header = Make();
  ZEQMetaClass* meta = ZEQPLMToolbarImpactHeader::MetaObject();
  for (const char* name : {"ZEQPLMToolbarImpactHeader", "ZEQCommandHeader", "ZEQEventSubscriber",
                           "ZEQBaseUnknown", "ZEQAfrBottomToolbarHeader", "Unrelated", ""})
    EXPECT_EQ(header->IsAKindOf(name), meta->IsAKindOf(name)) << name;
  // The loop only compares two answers and would pass if both were wrong alike; these fixed
  // results pin one name that matches and one that does not.
  EXPECT_EQ(header->IsAKindOf("ZEQCommandHeader"), 1);
  EXPECT_EQ(header->IsAKindOf("ZEQAfrBottomToolbarHeader"), 0);
  header->Release();
}
