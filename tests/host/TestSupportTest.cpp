// SPDX-License-Identifier: Apache-2.0
// The test support itself: if it miscounted, misrecorded or reset too
// little, every test built on it would pass for the wrong reason.
#include "HostTest.h"

#include "CallRecorder.h"
#include "ComponentSet.h"
#include "HostMonitor.h"
#include "HostReset.h"
#include "LeakCheck.h"
#include "ScopedEnv.h"
#include "ZEQAfrAccessFactory.h"
#include "ZEQAfrComboWrapper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCallbacks.h"
#include "ZEQCmdAccess.h"
#include "ZEQCommandHeader.h"
#include "ZEQEventPublisher.h"
#include "ZEQFillDictionary.h"
#include "ZEQFrmAdpType.h"
#include "ZEQFrmEditor.h"
#include "ZEQFrmPLMComponent.h"
#include "ZEQGetEnv.h"
#include "ZEQMetaClass.h"
#include "ZEQMsgCatalog.h"
#include "ZEQStaticIcons.h"
#include "ZEQSysPreferenceRepository.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Checks the monitor, recorder, leak, reset, environment and component helpers by running short
// sequences of host calls and comparing the reports with values worked out by hand. The fixture's
// cases share the one HostMonitor: recorders, armed faults and counters all act on it, and later
// host calls are reported to it. Order inside a case therefore matters, since a LeakCheck or
// CallRecorder sees only what happens after its construction. The environment case needs no host
// state and runs without the fixture.
class TestSupportTest : public HostTest {};

// Only the address is used: it gives the factory a non-null result without making an object that
// the live counts would include.
int factoryToken;
void* Factory(void*) {
  return &factoryToken;
}

// OnEvent is empty because the cases only register it; its parameter list must stay one that casts
// to ZEQSubscriberMethod.
class Subscriber : public ZEQEventSubscriber {
public:
  void OnEvent(const char*, void*, ZEQNotification*, void*, int) {}
};

} // namespace

TEST_F(TestSupportTest, LeakCheckCountsWhatWasMadeAndNotYetGivenBack) {
  // Made before the baseline is taken, so it stays out of the differences until its references
  // change.
  auto* older = new ZEQBaseUnknown;
  zeq_test::LeakCheck leaks;
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
  auto* a = new ZEQBaseUnknown;
  // Now a holds two references and b one: 3 references on 2 objects.
  a->AddRef();
  auto* b = new ZEQBaseUnknown;
  EXPECT_EQ(leaks.NewLiveObjects(), 2);
  EXPECT_EQ(leaks.NewReferences(), 3);
  // Takes a from two references to one, so the reference difference drops to 2 while both objects
  // live on.
  a->Release();
  EXPECT_EQ(leaks.NewLiveObjects(), 2);
  EXPECT_EQ(leaks.NewReferences(), 2);
  a->Release();
  b->Release();
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
  older->AddRef();
  EXPECT_EQ(leaks.NewReferences(), 1) << "a reference to an older object counts too";
  older->Release();
  // Gives back the reference older was created with, which the baseline included. Both differences
  // reach -1, so they are signed and not held at zero.
  older->Release();
  EXPECT_EQ(leaks.NewLiveObjects(), -1);
  EXPECT_EQ(leaks.NewReferences(), -1);
}

TEST_F(TestSupportTest, CallRecorderKeepsOrderAndArguments) {
  // The meta-object, repository, combo, subscriber and publisher are obtained before the recorder
  // starts, so that obtaining them adds no entries to the expected list.
  ZEQMetaClass* base = ZEQBaseUnknown::MetaObject();
  ZEQSysPreferenceRepository* repository =
      ZEQSysPreferenceRepository::GetPreferenceRepository("HostTestRecorded");
  ZEQAfrComboWrapper combo;
  auto* subscriber = new Subscriber;
  auto* publisher = new ZEQEventPublisher;
  int one = 1, read = 0;

  zeq_test::CallRecorder calls;
  // This one call is recorded as two operations, om_guard following it, so the eight calls here
  // give nine entries. In its arguments the type appears as the number 4 and the base as its class
  // name.
  fct_RetrieveMetaObject("HostTest.Recorded", TypeOfClassAdhesion, base, "Late", "Framework", 24);
  ZEQFillDictionary::Register("HostTest.Recorded", Factory);
  repository->WritePreference("LoadingStatus", &one, 1);
  repository->ReadPreference("LoadingStatus", &read, 1);
  combo.SetLine(ZEQUnicodeString("Pump"), 2, 128);
  // This overload carries an icon, recorded with the prefix "icon=" to tell it from the text; the
  // trailing null pointer leaves no entry among the arguments.
  combo.SetLine(ZEQUnicodeString("Valve"), ZEQString("I_Part"), -1, 64, nullptr);
  combo.ClearLine(0);
  AddCallback(subscriber, publisher, "Changed",
              static_cast<ZEQSubscriberMethod>(&Subscriber::OnEvent), nullptr);

  EXPECT_THAT(calls.Operations(),
              ElementsAre("fct_RetrieveMetaObject", "om_guard", "ZEQFillDictionary::Register",
                          "WritePreference", "ReadPreference", "ZEQAfrComboWrapper::SetLine",
                          "ZEQAfrComboWrapper::SetLine", "ZEQAfrComboWrapper::ClearLine",
                          "AddCallback"));
  EXPECT_THAT(calls.ArgumentsOf("fct_RetrieveMetaObject"),
              ElementsAre(ElementsAre("HostTest.Recorded", "4", "ZEQBaseUnknown", "Late",
                                      "Framework", "24")));
  // The factory is recorded as "set" and not as an address, which could differ from run to run.
  EXPECT_THAT(calls.ArgumentsOf("ZEQFillDictionary::Register"),
              ElementsAre(ElementsAre("HostTest.Recorded", "set")));
  EXPECT_THAT(calls.ArgumentsOf("WritePreference"), ElementsAre(ElementsAre("LoadingStatus", "1")));
  EXPECT_THAT(calls.ArgumentsOf("ZEQAfrComboWrapper::SetLine"),
              ElementsAre(ElementsAre("Pump", "2", "128"),
                          ElementsAre("Valve", "icon=I_Part", "-1", "64")));
  EXPECT_THAT(calls.ArgumentsOf("ZEQAfrComboWrapper::ClearLine"), ElementsAre(ElementsAre("0")));
  // Only the event name, at index 2, is compared. Using at() makes a missing call or argument
  // throw instead of reading past the end.
  EXPECT_EQ(calls.Named("AddCallback").at(0).arguments.at(2), "Changed");
  EXPECT_EQ(calls.Count("ZEQAfrComboWrapper::SetLine"), 2);
  EXPECT_EQ(calls.Count("SaveRepository"), 0);
  // The argument is a prefix: it picks three of the nine entries and keeps their order.
  EXPECT_THAT(calls.Operations("ZEQAfrComboWrapper::"),
              ElementsAre("ZEQAfrComboWrapper::SetLine", "ZEQAfrComboWrapper::SetLine",
                          "ZEQAfrComboWrapper::ClearLine"));

  // Clear drops the entries but does not stop the recording, so the next call must appear alone.
  calls.Clear();
  EXPECT_THAT(calls.All(), IsEmpty());
  ZEQGetEnv("ZEQ_HOST_TEST_RECORDED");
  EXPECT_THAT(calls.All(), ElementsAre(HostCall{"ZEQGetEnv", {"ZEQ_HOST_TEST_RECORDED"}}));
  subscriber->Release();
  publisher->Release();
}

TEST_F(TestSupportTest, RecordingEndsWithTheRecorder) {
  {
    zeq_test::CallRecorder calls;
    ZEQGetEnv("DURING");
  }
  EXPECT_FALSE(HostMonitor::Watching());
  ZEQGetEnv("AFTER");
  // The entries stay readable in the monitor after the recorder has gone. Finding DURING without
  // AFTER thus shows that recording stopped, not that the list was emptied.
  EXPECT_THAT(HostMonitor::Instance().Calls(), ElementsAre(HostCall{"ZEQGetEnv", {"DURING"}}));
}

TEST_F(TestSupportTest, ThrowOnFaultsExactlyTheChosenOccurrence) {
  HostMonitor& monitor = HostMonitor::Instance();
  // Counting starts when the fault is armed and covers this operation alone: A is the first
  // occurrence, the layout call is passed over, and B is the second.
  monitor.ThrowOn("ZEQGetEnv", 2);
  EXPECT_NO_THROW(ZEQGetEnv("A"));
  EXPECT_NO_THROW(ZEQFrmLayout::GetCurrentLayout()) << "other operations do not count";
  try {
    ZEQGetEnv("B");
    ADD_FAILURE() << "the second call did not throw";
  } catch (const HostFault& fault) {
    EXPECT_THAT(fault.what(), ::testing::HasSubstr("ZEQGetEnv"));
  }
  // The second of these calls would throw if the fault started counting to two again after firing.
  for (int i = 0; i < 3; ++i)
    EXPECT_NO_THROW(ZEQGetEnv("C")) << "a fault fires once";

  // Arming again restarts the count: D is the sixth ZEQGetEnv of this case but the first since
  // this line.
  monitor.ThrowOn("ZEQGetEnv");
  EXPECT_THROW(ZEQGetEnv("D"), HostFault) << "the first occurrence by default";
  EXPECT_NO_THROW(ZEQGetEnv("E"));
}

TEST_F(TestSupportTest, ThrowAtCallFaultsTheKthReportedOperation) {
  HostMonitor& monitor = HostMonitor::Instance();
  // Here every reported operation counts, whatever its name: ZEQGetEnv is 1, the layout 2 and the
  // repository 3.
  monitor.ThrowAtCall(3);
  EXPECT_NO_THROW(ZEQGetEnv("A"));
  EXPECT_NO_THROW(ZEQFrmLayout::GetCurrentLayout());
  EXPECT_THROW(ZEQSysPreferenceRepository::GetPreferenceRepository("HostTestFault"), HostFault);
  EXPECT_NO_THROW(ZEQSysPreferenceRepository::GetPreferenceRepository("HostTestFault"));
  EXPECT_NO_THROW(ZEQGetEnv("A"));
}

TEST_F(TestSupportTest, TwoFaultsOnOneCallStillEachFireOnce) {
  // The call that both designate throws once; neither fault is left armed.
  HostMonitor& monitor = HostMonitor::Instance();
  // Both faults point at the next ZEQGetEnv, one as the first operation overall and the other as
  // the first of that name.
  monitor.ThrowAtCall(1);
  monitor.ThrowOn("ZEQGetEnv", 1);
  EXPECT_THROW(ZEQGetEnv("A"), HostFault);
  EXPECT_NO_THROW(ZEQGetEnv("B")) << "the first occurrence of ZEQGetEnv has passed";

  // Designating different calls, each throws at its own.
  monitor.ThrowAtCall(1);
  // C throws as the first operation, yet still counts as the first ZEQGetEnv, which makes D the
  // second.
  monitor.ThrowOn("ZEQGetEnv", 2);
  EXPECT_THROW(ZEQGetEnv("C"), HostFault);
  EXPECT_THROW(ZEQGetEnv("D"), HostFault);
  EXPECT_NO_THROW(ZEQGetEnv("E"));
}

TEST_F(TestSupportTest, ResetHostClearsWhatCasesLeaveBehind) {
  // A case that left everything behind.
  auto* survivor = new ZEQBaseUnknown;
  // The pointer is kept to compare after the reset: a meta-class built anew would not be certain
  // to match it.
  ZEQMetaClass* meta =
      fct_RetrieveMetaObject("HostTest.Survives", TypeOfClassImplementation, nullptr, "", "", 1);
  ZEQFillDictionary::Register("HostTest.Left", Factory);
  ZEQSysPreferenceRepository* repository =
      ZEQSysPreferenceRepository::GetPreferenceRepository("HostTestLeft");
  int one = 1;
  repository->WritePreference("Flag", &one, 1);
  ZEQSysPreferenceRepository::SetAvailable("HostTestGone", false);
  ZEQSysPreferenceRepository::SetRefusals(true, true);
  ZEQMsgCatalog::SetMessage("Catalog", "Key", ZEQUnicodeString("left"));
  ZEQStaticIcons::Add("I_Left");
  ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
  ZEQFrmEditor* editor = ZEQFrmEditor::Make(ZEQFrmEditor::TopElement::Selection, true);
  frame.OpenWindow("Left", editor);
  editor->Release();
  frame.AddStatusBarAccess(ZEQAfrAccessFactory::NewAccess("ZEQCmdStarter", "LeftMenu"));
  frame.GetCombo("LeftHdr")->SetLine(ZEQUnicodeString("left"), -1, 64);
  frame.SetLayoutAvailable(false);
  auto* subscriber = new Subscriber;
  auto* publisher = new ZEQEventPublisher;
  AddCallback(subscriber, publisher, "Changed",
              static_cast<ZEQSubscriberMethod>(&Subscriber::OnEvent), nullptr);
  ZEQCommandHeader::SetLauncher([](ZEQCommandHeader&) { return 0; });
  ZEQRefuseMetaObjects(true);
  HostMonitor::Instance().StartRecording();
  // Failing allocations and the armed fault come last, because the set-up above still has to
  // create its objects.
  HostMonitor::Instance().FailAllAllocations(true);
  HostMonitor::Instance().ThrowOn("ZEQGetEnv");
  long liveBefore = HostMonitor::Instance().LiveObjects();

  zeq_test::ResetHost();

  // The counters are read before any other host call, as the ZEQGetEnv below is itself a reported
  // operation.
  EXPECT_EQ(HostMonitor::Instance().CallCount(), 0) << "counters restart";
  EXPECT_EQ(HostMonitor::Instance().AllocationCount(), 0);
  EXPECT_NO_THROW(ZEQGetEnv("X"));
  EXPECT_FALSE(HostMonitor::Watching());
  EXPECT_THAT(HostMonitor::Instance().Calls(), IsEmpty());
  auto* object = new ZEQBaseUnknown;
  EXPECT_NE(object, nullptr) << "allocations succeed again";
  // While allocations are made to fail, new can give null for these classes, and EXPECT_NE does
  // not end the case, so the release needs its own check.
  if (object)
    object->Release();
  EXPECT_EQ(
      fct_RetrieveMetaObject("HostTest.Survives", TypeOfClassImplementation, nullptr, "", "", 1),
      meta)
      << "meta-classes survive";
  EXPECT_EQ(ZEQFillDictionary::FindFactory("HostTest.Left"), nullptr);
  // Asked for again by name; the pointer from before the reset is not used any more.
  ZEQSysPreferenceRepository* fresh =
      ZEQSysPreferenceRepository::GetPreferenceRepository("HostTestLeft");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Find("Flag"), nullptr);
  EXPECT_NE(ZEQSysPreferenceRepository::GetPreferenceRepository("HostTestGone"), nullptr);
  ZEQUnicodeString text("x");
  EXPECT_EQ(fresh->WritePreference("Key", &text), 1);
  EXPECT_EQ(fresh->ReadPreference("Key", &text), 1);
  EXPECT_EQ(ZEQMsgCatalog::BuildMessage("Catalog", "Key", nullptr, 0, ZEQUnicodeString("default")),
            "default");
  EXPECT_FALSE(ZEQStaticIcons::IsKnown("I_Left"));
  // The frame reference was taken before the reset, so the frame itself must survive and only its
  // contents go.
  EXPECT_EQ(frame.FindWindow("Left"), nullptr);
  EXPECT_THAT(frame.GetStatusBarAccesses(), IsEmpty());
  EXPECT_EQ(frame.FindCombo("LeftHdr"), nullptr);
  ASSERT_NE(frame.GetLayout(), nullptr);
  EXPECT_EQ(frame.GetLayout()->GetCurrentWindow(), nullptr);
  EXPECT_EQ(CountCallbacks(nullptr, nullptr), 0);
  EXPECT_EQ(ZEQCommandHeader::OwnedHeaders().size(), 0u);
  EXPECT_EQ(ZEQFrmLayout::GetCurrentLayout(), frame.GetLayout());

  // Objects a case still holds stay counted.
  EXPECT_LT(HostMonitor::Instance().LiveObjects(), liveBefore) << "the frame's objects went";
  // A fresh baseline with survivor, subscriber and publisher still alive: releasing them must give
  // -3, which holds only if the reset neither destroyed them nor lost count of them.
  zeq_test::LeakCheck leaks;
  survivor->Release();
  subscriber->Release();
  publisher->Release();
  EXPECT_EQ(leaks.NewLiveObjects(), -3);
}

TEST(ScopedEnvTest, PutsBackWhatWasThere) {
  const char* name = "ZEQ_HOST_TEST_SCOPED";
  // Starting without the variable checks that the scope removes it again, instead of leaving it
  // set to an empty text.
  unsetenv(name);
  {
    zeq_test::ScopedEnv set(name, "value");
    EXPECT_STREQ(std::getenv(name), "value");
  }
  EXPECT_EQ(std::getenv(name), nullptr);

  setenv(name, "old", 1);
  {
    zeq_test::ScopedEnv changed(name, "new");
    EXPECT_STREQ(std::getenv(name), "new");
    {
      // A null value removes the variable. Each scope restores what it found when it was made:
      // this one goes back to "new", the outer one to "old".
      zeq_test::ScopedEnv removed(name, nullptr);
      EXPECT_EQ(std::getenv(name), nullptr);
    }
    EXPECT_STREQ(std::getenv(name), "new");
  }
  EXPECT_STREQ(std::getenv(name), "old");
  unsetenv(name);
}

TEST_F(TestSupportTest, ComponentSetHoldsOneReferenceEach) {
  zeq_test::LeakCheck leaks;
  {
    zeq_test::ComponentSet parts;
    ZEQFrmPLMComponent* bolt = parts.Add("bolt", "Bolt", "Part");
    // With a null type and false as the last argument, the component has no Type() and answers the
    // alias query with a negative result.
    ZEQFrmPLMComponent* plain = parts.Add("plain", "Plain", nullptr, false);
    EXPECT_EQ(parts["bolt"], bolt);
    EXPECT_EQ(bolt->DisplayName(), "Bolt");
    ASSERT_NE(bolt->Type(), nullptr);
    ZEQUnicodeString modeler;
    bolt->Type()->GetTypeModelerName(modeler);
    EXPECT_EQ(modeler, "Part");
    EXPECT_EQ(plain->Type(), nullptr);
    void* alias = nullptr;
    EXPECT_LT(plain->QueryInterface(IID_ZEQIAlias, &alias), 0);
    // The set's own reference is left out, so a component held by nobody else gives 0 and one
    // AddRef gives 1.
    EXPECT_EQ(parts.ExtraReferences("bolt"), 0);
    bolt->AddRef();
    EXPECT_EQ(parts.ExtraReferences("bolt"), 1);
    bolt->Release();

    // Adding under a key already in use releases the earlier component, so bolt must not be used
    // from here on. What remains is again, plain and one type, hence 3.
    ZEQFrmPLMComponent* again = parts.Add("bolt", "Bolt 2");
    EXPECT_EQ(parts["bolt"], again);
    EXPECT_EQ(leaks.NewLiveObjects(), 3) << "two components and a type; the first bolt went";
  }
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
}
