// SPDX-License-Identifier: Apache-2.0
// The status-bar add-in: the headers it creates and the starter.
#include "ModuleTest.h"

#include "CallRecorder.h"
#include "LeakCheck.h"
#include "SummaryLineIndex.h"
#include "ZEQPLMToolbarImpactHeader.h"

using ::testing::ElementsAre;

namespace {

// Fixture for the add-in's tests, which call the module's functions directly instead of loading
// the library.
class AddinTest : public ModuleTest {
protected:
  // Looks the header up by identifier at each call, so the result is null until CreateHeaders has
  // made it.
  static ZEQCommandHeader* ImpactHeader() { return ZEQCommandHeader::Find("PLMToolbarImpact1"); }
  // Keeps the variable unset for the whole test, whatever the surrounding environment holds. A
  // test that needs it set declares its own ScopedEnv on top.
  zeq_test::ScopedEnv noClear_{"ROQNav_IG_ClearHistory", nullptr};
};

TEST_F(AddinTest, ClassQueriesAnswerFromTheClassAndRefuseAnUnrelatedName) {
  ZEQBaseUnknown* addin = CreateAddinInstance();
  ASSERT_NE(addin, nullptr);
  ZEQMetaClass* meta = ZEQPLMToolbarImpactAddin::MetaObject();
  EXPECT_EQ(addin->GetClassIdentity(), meta->GetClassIdentity());
  // Two classes of the same module must not share an identity, or a comparison by identity would
  // mix them up.
  EXPECT_NE(addin->GetClassIdentity(), ZEQPLMToolbarImpactHeader::MetaObject()->GetClassIdentity());
  for (const char* unrelated : {"ZEQPLMToolbarImpactHeader", "ZEQCSO", "Unrelated", ""})
    EXPECT_EQ(addin->IsAKindOf(unrelated), 0) << unrelated;
  addin->Release();
}

} // namespace

TEST_F(AddinTest, CreateHeadersMakesBothHeadersAndBindsThem) {
  StartTool();
  ZEQPLMToolbarImpactBottomToolbarHeader* combo = Prototype();
  ZEQCommandHeader* impact = ImpactHeader();
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(impact, nullptr);
  EXPECT_EQ(impact->GetLibraryName(), ZEQString("ZEQImmROQServices"));
  EXPECT_EQ(impact->GetCommandClassName(), ZEQString("ZEQImmImpactAddInLMCmd"));
  EXPECT_EQ(impact->GetArgument(), ZEQString("PLMImpactsOn"));
  EXPECT_EQ(impact->GetState(), 1);
  EXPECT_EQ(impact->GetAvailabilityMask(), 32u);
  EXPECT_EQ(impact->GetAvailabilityState(), ZEQFrmStateAvailable);
  EXPECT_EQ(impact->IsAKindOf("ZEQPLMToolbarImpactHeader"), 1);
  // The combo header refers to the impact header by identifier, so this text has to equal the one
  // ImpactHeader looks up.
  EXPECT_EQ(combo->GetHeader(), ZEQString("PLMToolbarImpact1"));
}

// Turns the recorded host calls into one line per step, to check order and arguments together. The
// combo header is made first and bound last, after the impact header it names has been fully set
// up.
TEST_F(AddinTest, StepsRunInOrderWithTheirArguments) {
  addin_ = static_cast<ZEQPLMToolbarImpactAddin*>(CreateAddinInstance());
  zeq_test::CallRecorder calls;
  addin_->CreateHeaders();
  std::vector<std::string> steps;
  // The constructor is matched by prefix, the other operations by their full name; calls of no
  // interest here are skipped.
  for (const HostCall& call : calls.All())
    if (call.operation.rfind("ZEQCommandHeader(identifier)", 0) == 0 ||
        call.operation == "ZEQCommandHeader::SetArgument" ||
        call.operation == "ZEQCommandHeader::SetAvailability" ||
        call.operation == "ZEQAfrBottomToolbarHeader::SetHeader") {
      std::string step = call.operation;
      // Arguments are joined with single spaces, so an empty one leaves just its space. The combo
      // header's two empty arguments therefore show as three spaces between its identifier and
      // null.
      for (const std::string& a : call.arguments)
        step += " " + a;
      steps.push_back(step);
    }
  EXPECT_THAT(steps, ElementsAre("ZEQCommandHeader(identifier) PLMToolbarImpactHdr   null 1",
                                 "ZEQCommandHeader::SetAvailability 32 1",
                                 "ZEQCommandHeader(identifier) PLMToolbarImpact1 ZEQImmROQServices "
                                 "ZEQImmImpactAddInLMCmd null 1",
                                 "ZEQCommandHeader::SetArgument PLMImpactsOn",
                                 "ZEQCommandHeader::SetAvailability 32 1",
                                 "ZEQAfrBottomToolbarHeader::SetHeader PLMToolbarImpact1"));
}

TEST_F(AddinTest, NoMemoryForTheComboHeaderCreatesNothing) {
  addin_ = static_cast<ZEQPLMToolbarImpactAddin*>(CreateAddinInstance());
  zeq_test::LeakCheck leaks;
  zeq_test::CallRecorder calls;
  // The first allocation in CreateHeaders is the combo header. When it fails, the impact header is
  // not tried either, and no preference is written because the combo header's constructor never
  // runs.
  HostMonitor::Instance().FailAllocationAt(1);
  addin_->CreateHeaders();
  EXPECT_EQ(Prototype(), nullptr);
  EXPECT_EQ(ImpactHeader(), nullptr);
  EXPECT_EQ(calls.Count("WritePreference"), 0);
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
}

TEST_F(AddinTest, NoMemoryForTheImpactHeaderLeavesTheComboHeaderUnbound) {
  zeq_test::ScopedEnv clearHistory("ROQNav_IG_ClearHistory", "1");
  int one = 1;
  // Starting from 1 makes the later 0 proof that the combo header's constructor wrote the flag.
  Repository()->WritePreference("LoadingStatus", &one, 1);
  addin_ = static_cast<ZEQPLMToolbarImpactAddin*>(CreateAddinInstance());
  zeq_test::CallRecorder calls;
  // The second allocation is the impact header, so the combo header is already complete: its line
  // index and flag are set, but no name is bound to it.
  HostMonitor::Instance().FailAllocationAt(2);
  addin_->CreateHeaders();
  ASSERT_NE(Prototype(), nullptr);
  EXPECT_EQ(ImpactHeader(), nullptr);
  EXPECT_EQ(Prototype()->GetHeader(), ZEQString(""));
  EXPECT_EQ(SummaryLineIndex, 2);
  EXPECT_EQ(Flag("LoadingStatus"), 0);
  EXPECT_EQ(calls.Count("ZEQCommandHeader::SetArgument"), 0);
  EXPECT_EQ(calls.Count("ZEQCommandHeader::SetAvailability"), 1); // the combo header's own
}

TEST_F(AddinTest, TwoCallsMakeTwoPairsAndResetTwice) {
  addin_ = static_cast<ZEQPLMToolbarImpactAddin*>(CreateAddinInstance());
  zeq_test::CallRecorder calls;
  addin_->CreateHeaders();
  addin_->CreateHeaders();
  int combos = 0, impacts = 0;
  for (ZEQCommandHeader* h : ZEQCommandHeader::OwnedHeaders()) {
    // Each comparison adds 0 or 1. Headers with equal identifiers are both kept among the owned
    // ones, so neither call replaces the other's pair.
    combos += h->GetID() == ZEQString("PLMToolbarImpactHdr");
    impacts += h->GetID() == ZEQString("PLMToolbarImpact1");
  }
  EXPECT_EQ(combos, 2);
  EXPECT_EQ(impacts, 2);
  // Counts the writes of one flag only; each combo header constructed contributes one.
  int resets = 0;
  for (const auto& args : calls.ArgumentsOf("WritePreference"))
    resets += args[0] == "LoadingStatus";
  EXPECT_EQ(resets, 2);
}

TEST_F(AddinTest, StarterNamesTheComboHeaderWhenEverItIsMade) {
  addin_ = static_cast<ZEQPLMToolbarImpactAddin*>(CreateAddinInstance());
  // Made while no combo header exists yet. The starter holds the command's identifier as text, so
  // it comes out the same before and after CreateHeaders.
  ZEQCmdStarter* before = addin_->CreateStatusBarAccess();
  addin_->CreateHeaders();
  ZEQCmdStarter* after = addin_->CreateStatusBarAccess();
  for (ZEQCmdStarter* starter : {before, after}) {
    ASSERT_NE(starter, nullptr);
    EXPECT_EQ(starter->GetAccessClass(), ZEQString("ZEQCmdStarter"));
    EXPECT_EQ(starter->GetName(), ZEQString("PLMToolbarImpactMenu"));
    EXPECT_EQ(starter->GetCommand(), ZEQString("PLMToolbarImpactHdr"));
  }
  // Each call makes a new starter, which the caller has to release.
  EXPECT_NE(before, after);
  before->Release();
  after->Release();
}

TEST_F(AddinTest, ConstructionRoutineGivesNullWithoutMemory) {
  zeq_test::LeakCheck leaks;
  HostMonitor::Instance().FailAllAllocations(true);
  EXPECT_EQ(CreateAddinInstance(), nullptr);
  HostMonitor::Instance().FailAllAllocations(false);
  // A normal creation afterwards shows that the failed attempt left nothing behind that would
  // block the next one.
  ZEQBaseUnknown* addin = CreateAddinInstance();
  ASSERT_NE(addin, nullptr);
  EXPECT_EQ(addin->GetMetaObject(), ZEQPLMToolbarImpactAddin::MetaObject());
  EXPECT_EQ(addin->IsAKindOf("ZEQIAfrStatusBarAddin"), 1);
  addin->Release();
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
}

// The second identifier construction is the impact header's. When a constructor throws, the new
// expression frees the memory, so the combo header is the one object left; the exception itself
// passes through CreateHeaders to the caller.
TEST_F(AddinTest, HeaderConstructorThrowingGivesTheMemoryBackAndLeavesTheComboHeader) {
  addin_ = static_cast<ZEQPLMToolbarImpactAddin*>(CreateAddinInstance());
  zeq_test::LeakCheck leaks;
  HostMonitor::Instance().ThrowOn("ZEQCommandHeader(identifier)", 2);
  EXPECT_THROW(addin_->CreateHeaders(), HostFault);
  EXPECT_NE(Prototype(), nullptr);
  EXPECT_EQ(ImpactHeader(), nullptr);
  EXPECT_EQ(leaks.NewLiveObjects(), 1); // the combo header, which the frame owns
  ZEQApplicationFrame::Instance().Shutdown();
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
}
