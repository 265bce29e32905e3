// SPDX-License-Identifier: Apache-2.0
// The module object, its registration table and the dictionary entries, as
// a host sees them after loading the library.
#include "LoadedModule.h"

#include "CallRecorder.h"
#include "HostReset.h"
#include "LeakCheck.h"
#include "ZEQCreateBOA.h"
#include "ZEQFillDictionary.h"
#include "ZEQIAfrStatusBarAddin.h"
#include "ZEQMetaClass.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

using ::testing::ElementsAre;

namespace {

class RegistrationTest : public ::testing::Test {
protected:
  void SetUp() override { zeq_test::ResetHost(); }
  void TearDown() override { zeq_test::ResetHost(); }
};

// Gives a pointer the text form that is compared with the recorded call arguments.
std::string Address(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

} // namespace

TEST_F(RegistrationTest, TableHoldsTwoFunctionsBetweenNullMarkers) {
  LoadedModule library;
  ASSERT_NE(library.Module(), nullptr);
  const ZEQOMModuleInfo& info = library.Module()->GetInfo();
  // The end pointer refers to the closing null marker itself, not past it. With the slots null,
  // header, add-in, null, the difference is 3 and begin[3] is still a valid element to read.
  ASSERT_EQ(info.end - info.begin, 3);
  EXPECT_EQ(info.begin[0], nullptr);
  EXPECT_EQ(info.begin[3], nullptr);
  ASSERT_NE(info.begin[1], nullptr);
  ASSERT_NE(info.begin[2], nullptr);

  // The first entry enters the header factory, the second the add-in.
  zeq_test::CallRecorder calls;
  // Each function is called straight from the table, in table order, so the two recorded
  // registrations can be matched to their entries by position.
  EXPECT_EQ(info.begin[1](), library.Module());
  EXPECT_EQ(info.begin[2](), library.Module());
  auto registrations = calls.ArgumentsOf("ZEQFillDictionary::Register");
  // Stops the test before the indexing below if a registration is missing.
  ASSERT_EQ(registrations.size(), 2u);
  EXPECT_THAT(registrations[0], ElementsAre("ZEQPLMToolbarImpactHeader", "set"));
  EXPECT_THAT(registrations[1],
              ElementsAre("ZEQPLMToolbarImpactAddin", "ZEQIAfrStatusBarAddin", "set", "null", "1"));
}

TEST_F(RegistrationTest, RegisteringTwiceRegistersTwiceAndReturnsTheModuleEachTime) {
  LoadedModule library;
  const ZEQOMModuleInfo& info = library.Module()->GetInfo();
  zeq_test::CallRecorder calls;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(info.begin[1](), library.Module());
    EXPECT_EQ(info.begin[2](), library.Module());
  }
  // Two rounds of two functions give four calls. Repeating the same registration is harmless: the
  // lookups below still find the library's own exported functions.
  EXPECT_EQ(calls.Count("ZEQFillDictionary::Register"), 4);
  EXPECT_EQ(ZEQFillDictionary::FindFactory("ZEQPLMToolbarImpactHeader"), library.HeaderFactory());
  const auto* entry =
      ZEQFillDictionary::FindImplementation("ZEQIAfrStatusBarAddin", "PLMToolbarImpact");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->creator, library.AddinCreator());
}

TEST_F(RegistrationTest, RefusedRegistrationsGoUnnoticed) {
  LoadedModule library;
  // Another factory under the same class name makes the host refuse the module's.
  auto other = [](void*) -> void* { return nullptr; };
  // The unary plus turns the captureless lambda into a plain function pointer. It is registered
  // first, so the module's factory is the one that meets an occupied name.
  ASSERT_TRUE(ZEQFillDictionary::Register("ZEQPLMToolbarImpactHeader", +other));
  // The result counts functions run, not registrations accepted, so it stays 2 although one was
  // refused. The refusal shows only in the host's record, and the earlier factory stays in place.
  EXPECT_EQ(library.Register(), 2);
  EXPECT_NE(ZEQFillDictionary::LastRefusal(), "");
  EXPECT_EQ(ZEQFillDictionary::FindFactory("ZEQPLMToolbarImpactHeader"), +other);
}

TEST_F(RegistrationTest, CreatorPassesItsArgumentsThroughInOrder) {
  LoadedModule library;
  ASSERT_EQ(library.Register(), 2);
  // Begins after registration, so that whatever the dictionary keeps is not counted. The host and
  // outer objects are made after it and must therefore be released before the final checks.
  zeq_test::LeakCheck leaks;
  auto* host = new ZEQBaseUnknown;
  auto* outer = new ZEQBaseUnknown;
  {
    zeq_test::CallRecorder calls;
    IUnknown* made = library.AddinCreator()(host, outer);
    ASSERT_NE(made, nullptr);
    auto boa = calls.ArgumentsOf("ToCreateBOA");
    ASSERT_EQ(boa.size(), 1u);
    EXPECT_THAT(boa[0], ElementsAre(Address(host), Address(outer), "ZEQPLMToolbarImpactAddin",
                                    FormatGUID(IID_ZEQIAfrStatusBarAddin)));
    auto* addin = static_cast<ZEQIAfrStatusBarAddin*>(made);
    EXPECT_EQ(addin->GetAdhesionHost(), host);
    EXPECT_EQ(addin->GetAdhesionOuter(), outer);
    // The single reference is the caller's, so the one Release below is enough to destroy the
    // add-in.
    EXPECT_EQ(addin->GetReferenceCount(), 1u);
    // The add-in goes before the two objects it was given; only then does the test drop its own
    // references to them.
    made->Release();
  }
  host->Release();
  outer->Release();
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
}

TEST_F(RegistrationTest, CreatorReturnsNullWhenNoMemoryCanBeHad) {
  LoadedModule library;
  zeq_test::LeakCheck leaks;
  // The failure stays on until it is switched off by hand, so it surrounds just the one call under
  // test. The creator reports the lack of memory as null and does not throw.
  HostMonitor::Instance().FailAllAllocations(true);
  EXPECT_EQ(library.AddinCreator()(nullptr, nullptr), nullptr);
  HostMonitor::Instance().FailAllAllocations(false);
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
}
