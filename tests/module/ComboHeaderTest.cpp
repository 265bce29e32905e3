// SPDX-License-Identifier: Apache-2.0
// The combo header: construction by identifier, binding of copies, the
// events each state follows, the clear-history line, and destruction.
#include "ModuleTest.h"

#include "CallRecorder.h"
#include "LeakCheck.h"
#include "SummaryLineIndex.h"
#include "ZEQCSO.h"
#include "ZEQCSOChangeNotification.h"
#include "ZEQCallbacks.h"
#include "ZEQFrmLayout.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Fixture for the combo header in both of its roles: the prototype built by identifier, and the
// copies bound to a window's editor.
class ComboHeaderTest : public ModuleTest {
protected:
  // Asked for afresh at each use, because tests switch the layout off and on.
  static ZEQFrmLayout* Layout() { return ZEQFrmLayout::GetCurrentLayout(); }

  /// The events `header` is subscribed to, in subscription order.
  static std::vector<std::string> Subscriptions(ZEQPLMToolbarImpactBottomToolbarHeader* header,
                                                ZEQCSO* cso) {
    // Probes every publisher and event that a copy can follow. An event is listed only if exactly
    // one callback is found, so a doubled subscription disappears from the list and fails the
    // comparison as a missing one would. A null publisher is skipped.
    std::vector<std::string> events;
    const std::pair<ZEQEventPublisher*, const char*> all[] = {
        {cso, ZEQCSOChangeNotification::ClassName()},
        {Layout(), ZEQFrmWindow::WINDOW_DELETED()},
        {Layout(), ZEQFrmWindow::WINDOW_ACTIVATED()}};
    for (const auto& [publisher, event] : all)
      if (publisher && CountCallbacks(header, publisher, event) == 1)
        events.push_back(event);
    return events;
  }

  // The drop-down width is set once per refresh, so this host call serves as the count of
  // refreshes.
  static int Refreshes(const zeq_test::CallRecorder& calls) {
    return calls.Count("ZEQAfrComboWrapper::SetDropDownTextWidth");
  }

  // Without the variable there is no clear-history line, so the summary is the first line of the
  // combo unless a test sets the variable itself.
  zeq_test::ScopedEnv noClear_{"ROQNav_IG_ClearHistory", nullptr};
};

// A copy bound while no window was current knows no window: window events,
// a null sender's included, leave its combo alone.
TEST_F(ComboHeaderTest, WindowEventsDoNothingWhileTheBoundWindowIsNull) {
  StartTool();
  // Off while the window is opened, so that its copy finds no current window; on again below, so
  // that nothing but the null binding can keep the handlers from acting.
  ZEQApplicationFrame::Instance().SetLayoutAvailable(false);
  ZEQFrmWindow* w = Open("W");
  ZEQPLMToolbarImpactBottomToolbarHeader* copy = CopyFor(w);
  ASSERT_EQ(copy->BoundWindow(), nullptr);
  ZEQApplicationFrame::Instance().SetLayoutAvailable(true);
  zeq_test::CallRecorder calls;
  // The null sender is the critical one: it equals the null bound window, so comparing the two
  // pointers alone would take the event for the copy's own.
  for (void* sender : {static_cast<void*>(nullptr), static_cast<void*>(w)}) {
    copy->WindowActivatedCB(ZEQFrmWindow::WINDOW_ACTIVATED(), sender, nullptr, nullptr, 0);
    copy->WindowDeletedCB(ZEQFrmWindow::WINDOW_DELETED(), sender, nullptr, nullptr, 0);
  }
  EXPECT_EQ(Refreshes(calls), 0);
  EXPECT_EQ(copy->BoundWindow(), nullptr);
}

} // namespace

TEST_F(ComboHeaderTest, SummaryLineIndexFollowsThePresenceOfTheVariable) {
  // Presence decides, not content: even "" and "0" give 2. That is the summary's position after
  // the clear-history line at 0 and the blank line at 1; without those two lines it is 0.
  const struct {
    const char* value;
    int index;
  } cases[] = {{nullptr, 0}, {"", 2}, {"0", 2}, {"no", 2}};
  for (const auto& c : cases) {
    // Has to be in place before the construction, since that is when the variable is evaluated.
    zeq_test::ScopedEnv env("ROQNav_IG_ClearHistory", c.value);
    auto* header = new ZEQPLMToolbarImpactBottomToolbarHeader(ZEQString("PLMToolbarImpactHdr"));
    EXPECT_EQ(SummaryLineIndex, c.index) << (c.value ? c.value : "(unset)");
    header->Release();
  }
  // Copies never evaluate it.
  StartTool();
  zeq_test::ScopedEnv env("ROQNav_IG_ClearHistory", "1");
  Open("W");
  EXPECT_EQ(SummaryLineIndex, 0);
}

TEST_F(ComboHeaderTest, ConstructionByIdentifierResetsFlagsAndEmptiesTwoGroups) {
  // Stored in the default history group, which the constructor leaves alone; the entry below goes
  // to a group it empties.
  StoreHistory("Pump", "Part");
  StoreHistory("Kept", "Part", "NoHost");
  int one = 1;
  Repository()->WritePreference("LoadingStatus", &one, 1);
  zeq_test::CallRecorder calls;
  auto* header = new ZEQPLMToolbarImpactBottomToolbarHeader(ZEQString("PLMToolbarImpactHdr"));
  std::vector<std::string> written;
  for (const auto& args : calls.ArgumentsOf("WritePreference"))
    written.push_back(args[0] + "=" + args[1]);
  // Two flag resets come first, then five values for each of two groups, twelve writes in all. The
  // MRUName group is not among them, so the stored history survives the start.
  EXPECT_THAT(written, ElementsAre("LoadingStatus=0", "PromptStatus=0", "NoHost=", "NoHostTYPE=",
                                   "NoHostUUID=", "NoHostContextName=", "NoHostContextUUID=",
                                   "MultiSelection=", "MultiSelectionTYPE=", "MultiSelectionUUID=",
                                   "MultiSelectionContextName=", "MultiSelectionContextUUID="));
  EXPECT_EQ(header->GetComboIcon(), 1);
  EXPECT_EQ(header->GetAvailabilityMask(), 32u);
  EXPECT_EQ(header->GetAvailabilityState(), ZEQFrmStateAvailable);
  // Construction by identifier binds to nothing: no event is followed and no combo is filled. That
  // is left to the copies.
  EXPECT_EQ(calls.Count("AddCallback"), 0);
  EXPECT_EQ(calls.Count("ZEQAfrComboWrapper::SetDropDownTextWidth"), 0);
  header->Release();
}

TEST_F(ComboHeaderTest, ConstructionByIdentifierWithoutRepository) {
  // Switched off before the construction, because the constructor does the writing. It must still
  // finish, with nothing written.
  ZEQSysPreferenceRepository::SetAvailable("ROQImpactCombo", false);
  zeq_test::CallRecorder calls;
  auto* header = new ZEQPLMToolbarImpactBottomToolbarHeader(ZEQString("PLMToolbarImpactHdr"));
  EXPECT_EQ(calls.Count("WritePreference"), 0);
  // Both flag writes were still asked for, and the check before clearing.
  EXPECT_EQ(calls.Count("GetPreferenceRepository"), 3);
  header->Release();
}

TEST_F(ComboHeaderTest, BindingStates) {
  // Each row gives what the copy can find (editor, top of the path, CSO, layout) and what it must
  // end up with. The binding grows step by step: any path element brings the window and its
  // activation event, a selection adds the deletion event, and a CSO adds its change event and one
  // refresh. Without a layout the window and both of its events fall away.
  const struct {
    const char* name;
    bool editor;
    ZEQFrmEditor::TopElement top;
    bool cso;
    bool layout;
    std::vector<std::string> subscriptions;
    bool selection, boundCSO, window;
    int refreshes;
  } cases[] = {
      {"no editor",
       false,
       ZEQFrmEditor::TopElement::Selection,
       true,
       true,
       {},
       false,
       false,
       false,
       0},
      {"empty path", true, ZEQFrmEditor::TopElement::None, true, true, {}, false, false, false, 0},
      {"element without the interface",
       true,
       ZEQFrmEditor::TopElement::Plain,
       true,
       true,
       {"ZEQFrmWindow.Activated"},
       false,
       false,
       true,
       0},
      {"selection without CSO",
       true,
       ZEQFrmEditor::TopElement::Selection,
       false,
       true,
       {"ZEQFrmWindow.Deleted", "ZEQFrmWindow.Activated"},
       true,
       false,
       true,
       0},
      {"selection and CSO",
       true,
       ZEQFrmEditor::TopElement::Selection,
       true,
       true,
       {"ZEQCSOChangeNotification", "ZEQFrmWindow.Deleted", "ZEQFrmWindow.Activated"},
       true,
       true,
       true,
       1},
      {"selection and CSO, no layout",
       true,
       ZEQFrmEditor::TopElement::Selection,
       true,
       false,
       {"ZEQCSOChangeNotification"},
       true,
       true,
       false,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once per test, not per row, so each row resets the host and starts the tool
    // itself.
    zeq_test::ResetHost();
    StartTool();
    ZEQFrmEditor* editor = c.editor ? ZEQFrmEditor::Make(c.top, c.cso) : nullptr;
    ZEQFrmWindow* w = ZEQApplicationFrame::Instance().OpenWindow("W", editor);
    // Changed only after the window is open, so that it affects the clone made below.
    ZEQApplicationFrame::Instance().SetLayoutAvailable(c.layout);
    ZEQPLMToolbarImpactBottomToolbarHeader* copy = nullptr;
    int refreshes = 0;
    {
      // A copy made the way the frame makes one, for W's editor.
      zeq_test::CallRecorder calls;
      // Tells the clone which editor it is made for while the scope lasts. The recorder lives in
      // the same block, so refreshes caused by opening the window are not counted.
      ZEQCommandHeader::CopyScope scope(editor);
      copy = static_cast<ZEQPLMToolbarImpactBottomToolbarHeader*>(Prototype()->Clone());
      refreshes = Refreshes(calls);
    }
    // Needed again before the check, because Subscriptions reaches the window events through the
    // current layout. For the row without a layout this shows that the copy really did not
    // subscribe.
    ZEQApplicationFrame::Instance().SetLayoutAvailable(true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Subscriptions(copy, editor ? editor->GetCSO() : nullptr), c.subscriptions);
    EXPECT_EQ(copy->BoundSelection() != nullptr, c.selection);
    EXPECT_EQ(copy->BoundCSO() != nullptr, c.boundCSO);
    EXPECT_EQ(copy->BoundWindow() == w, c.window);
    EXPECT_EQ(refreshes, c.refreshes);
    EXPECT_EQ(copy->GetComboIcon(), 1);
    EXPECT_EQ(copy->GetAvailabilityMask(), 32u);
    // The copy, the editor, the frame's headers and the add-in are given up in turn, so that the
    // next row starts from nothing.
    copy->Release();
    if (editor)
      editor->Release();
    ZEQApplicationFrame::Instance().Reset();
    addin_->Release();
    // The reference has just been given up, so the fixture must not keep the old pointer.
    addin_ = nullptr;
  }
}

// A copy made without a layout still follows the CSO. The first selection change reaches it that
// way, and by then a layout exists from which it can take the window.
TEST_F(ComboHeaderTest, CopyWithoutLayoutTakesTheWindowAtTheFirstChange) {
  StartTool();
  ZEQApplicationFrame::Instance().SetLayoutAvailable(false);
  ZEQFrmWindow* w = Open("W");
  ZEQPLMToolbarImpactBottomToolbarHeader* copy = CopyFor(w);
  EXPECT_EQ(copy->BoundWindow(), nullptr);
  ZEQApplicationFrame::Instance().SetLayoutAvailable(true);
  parts_.Add("bolt", "Bolt");
  Select(w, {parts_["bolt"]});
  EXPECT_EQ(copy->BoundWindow(), w);
  EXPECT_EQ(Lines().front(), "*Bolt");
}

TEST_F(ComboHeaderTest, UnboundCopyRefreshesWithoutSelectionOnRequest) {
  StartTool();
  // With an empty path the copy has no subscriptions and has not filled its combo, so the explicit
  // request is the only refresh; lacking a selection, it shows the prompt.
  ZEQFrmWindow* w = Open("W", ZEQFrmEditor::TopElement::None);
  ASSERT_THAT(Lines(), IsEmpty());
  CopyFor(w)->RefreshCombo();
  EXPECT_THAT(Lines(), ElementsAre("*Ready for selection"));
}

TEST_F(ComboHeaderTest, WindowEventsActOnlyForTheBoundWindow) {
  StartTool();
  parts_.Add("bolt", "Bolt");
  ZEQFrmWindow* w1 = Open("W1");
  // A plain top element gives this window's copy the activation event but no selection, so its
  // refreshes can be told apart by the absence of a GetSelection call.
  ZEQFrmWindow* w2 = Open("W2", ZEQFrmEditor::TopElement::Plain);
  ZEQPLMToolbarImpactBottomToolbarHeader* copy1 = CopyFor(w1);
  // Goes directly to the selection root; the copy reads it when W1 is activated below.
  w1->GetEditor()->GetSelectionRoot()->SetSelection({parts_["bolt"]}, {});

  {
    // W2's activation reaches W1's copy too, which ignores it; W2's own
    // copy refreshes without a selection.
    zeq_test::CallRecorder calls;
    ZEQApplicationFrame::Instance().ActivateWindow(w2);
    // Both copies hear the activation, so a count of 1 means that only the bound one acted.
    EXPECT_EQ(Refreshes(calls), 1);
    EXPECT_EQ(calls.Count("GetSelection"), 0);
  }
  {
    zeq_test::CallRecorder calls;
    ZEQApplicationFrame::Instance().ActivateWindow(w1);
    EXPECT_EQ(Refreshes(calls), 1);
    EXPECT_EQ(calls.Count("GetSelection"), 1);
    EXPECT_EQ(Lines().front(), "*Bolt");
  }
  {
    // Deleting the bound window refreshes once, without the selection, and
    // a later event naming the same address acts again.
    zeq_test::CallRecorder calls;
    // Published by hand without closing the window, so the copy and the address it compares stay
    // valid for the second event.
    Layout()->Publish(ZEQFrmWindow::WINDOW_DELETED(), w1, nullptr);
    EXPECT_EQ(Refreshes(calls), 1);
    EXPECT_EQ(calls.Count("GetSelection"), 0);
    EXPECT_EQ(Lines().front(), "*Ready for selection");
    EXPECT_EQ(copy1->BoundWindow(), w1);
    Layout()->Publish(ZEQFrmWindow::WINDOW_DELETED(), w1, nullptr);
    // The recorder runs on through the block, so 2 means one further refresh.
    EXPECT_EQ(Refreshes(calls), 2);
  }
}

TEST_F(ComboHeaderTest, ClosingAWindowDropsItsCopyAndItsSubscriptions) {
  StartTool();
  ZEQFrmWindow* w1 = Open("W1");
  ZEQFrmWindow* w2 = Open("W2");
  ZEQPLMToolbarImpactBottomToolbarHeader* copy2 = CopyFor(w2);
  ZEQFrmSelectionRoot* root = w2->GetEditor()->GetSelectionRoot();
  // Our own reference keeps the root alive after the window has closed, so that its count can
  // still be read.
  root->AddRef();
  EXPECT_EQ(root->GetReferenceCount(), 3u); // ours, the path's, the copy's
  // A null publisher counts over all publishers: the CSO change and the two window events.
  EXPECT_EQ(CountCallbacks(copy2, nullptr), 3);
  zeq_test::CallRecorder calls;
  ZEQApplicationFrame::Instance().CloseWindow(w2);
  EXPECT_EQ(root->GetReferenceCount(), 1u);
  root->Release();
  // Deleted refreshed W2's copy; the re-activation of W1 refreshed W1's.
  EXPECT_EQ(Refreshes(calls), 2);
  // With the subscriber null as well, this is the total for all copies. The three left belong to
  // W1, so nothing of W2's copy remains subscribed.
  EXPECT_EQ(CountCallbacks(nullptr, nullptr), 3);
  EXPECT_EQ(CopyFor(w1)->BoundWindow(), w1);
}

TEST_F(ComboHeaderTest, ClearHistoryLineEmptiesTheHistoryAndRefills) {
  zeq_test::ScopedEnv clearHistory("ROQNav_IG_ClearHistory", "1");
  StoreHistory("Pump/Valve", "Part/Part");
  StoreHistory("A", "Part", "NoHost");
  StartTool();
  ZEQFrmWindow* w = Open("W");
  // The clear-history line, the blank line, the summary, and one line each for Pump and Valve. The
  // NoHost entry is missing because the prototype's constructor emptied that group.
  ASSERT_EQ(Lines().size(), 5u);
  zeq_test::CallRecorder calls;
  CopyFor(w)->ComboSelected(0);
  std::vector<std::string> cleared;
  // Keeps one write per group by dropping the companion values and the status flags, so the list
  // shows the order in which the groups are emptied.
  for (const auto& args : calls.ArgumentsOf("WritePreference"))
    if (args[0].find("TYPE") == std::string::npos && args[0].find("UUID") == std::string::npos &&
        args[0].find("Context") == std::string::npos && args[0].find("Status") == std::string::npos)
      cleared.push_back(args[0]);
  EXPECT_THAT(cleared, ElementsAre("NoHost", "MultiSelection", "MRUName"));
  // The combo has been refilled after clearing, and the two history lines are gone.
  EXPECT_THAT(Lines(),
              ElementsAre("--- Click here to clear history ---", " ", "*Ready for selection"));
  ZEQUnicodeString names;
  Repository()->ReadPreference("MRUName", &names);
  EXPECT_EQ(names, "");
}

TEST_F(ComboHeaderTest, ComboSelectedDoesNothingOtherwise) {
  StoreHistory("Pump", "Part");
  const struct {
    const char* name;
    const char* env;
    int line;
    bool repository;
  } cases[] = {
      {"no clear-history line", nullptr, 0, true},
      {"another line", "1", 2, true},
      {"the blank line", "1", 1, true},
      {"no repository", "1", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zeq_test::ScopedEnv env("ROQNav_IG_ClearHistory", c.env);
    auto* header = new ZEQPLMToolbarImpactBottomToolbarHeader(ZEQString("PLMToolbarImpactHdr"));
    // Comes after the construction, and the recorder after both, so the constructor's own writes
    // are not counted.
    ZEQSysPreferenceRepository::SetAvailable("ROQImpactCombo", c.repository);
    zeq_test::CallRecorder calls;
    header->ComboSelected(c.line);
    EXPECT_EQ(calls.Count("WritePreference"), 0);
    EXPECT_EQ(calls.Count("ZEQAfrComboWrapper::ClearLine"), 0);
    // Restored before the release and the next row, since the setting belongs to the host and
    // outlives the header.
    ZEQSysPreferenceRepository::SetAvailable("ROQImpactCombo", true);
    header->Release();
  }
}

TEST_F(ComboHeaderTest, ClearingWithoutComboClearsButRefreshesNothing) {
  zeq_test::ScopedEnv clearHistory("ROQNav_IG_ClearHistory", "1");
  StoreHistory("Pump", "Part");
  auto* header = new ZEQPLMToolbarImpactBottomToolbarHeader(ZEQString("PLMToolbarImpactHdr"));
  // Clearing works on the repository and does not need the combo, so a missing combo must stop
  // only the refill.
  ZEQApplicationFrame::Instance().SetCombosAvailable(false);
  zeq_test::CallRecorder calls;
  header->ComboSelected(0);
  // Three groups of five values each: the two that the constructor empties and the history itself.
  EXPECT_EQ(calls.Count("WritePreference"), 15);
  EXPECT_EQ(calls.Count("ZEQAfrComboWrapper::SetDropDownTextWidth"), 0);
  header->Release();
}

TEST_F(ComboHeaderTest, DestructionSavesTheRepositoryAndReleasesTheSelection) {
  StartTool();
  ZEQFrmWindow* w = Open("W");
  ZEQFrmSelectionRoot* root = w->GetEditor()->GetSelectionRoot();
  // Holds the root past the closing, so that the final count of 1 shows the copy's reference was
  // released.
  root->AddRef();
  {
    zeq_test::CallRecorder calls;
    ZEQApplicationFrame::Instance().CloseWindow(w);
    EXPECT_EQ(calls.Count("SaveRepository"), 1);
    ZEQApplicationFrame::Instance().Shutdown(); // the prototype and the impact header
    // A running total: the closed window's copy saved once and the prototype once more. The impact
    // header adds nothing.
    EXPECT_EQ(calls.Count("SaveRepository"), 2);
  }
  EXPECT_EQ(root->GetReferenceCount(), 1u);
  root->Release();

  // Without a repository nothing is saved.
  addin_->Release();
  addin_ = nullptr;
  StartTool();
  // Removed after the start and before the shutdown, so that the prototype's destructor is what
  // finds it missing.
  ZEQSysPreferenceRepository::SetAvailable("ROQImpactCombo", false);
  zeq_test::CallRecorder calls;
  ZEQApplicationFrame::Instance().Shutdown();
  EXPECT_EQ(calls.Count("SaveRepository"), 0);
}

TEST_F(ComboHeaderTest, ResourceFileByLevelAndFrameworkName) {
  auto* header = new ZEQPLMToolbarImpactBottomToolbarHeader(ZEQString("PLMToolbarImpactHdr"));
  // Level 0 and anything below it name the class itself; each level above goes one base class up.
  EXPECT_EQ(header->GetResourceFile(0), ZEQString("ZEQPLMToolbarImpactBottomToolbarHeader"));
  EXPECT_EQ(header->GetResourceFile(-1), ZEQString("ZEQPLMToolbarImpactBottomToolbarHeader"));
  EXPECT_EQ(header->GetResourceFile(1), ZEQString("ZEQAfrBottomToolbarHeader"));
  EXPECT_EQ(header->GetResourceFile(2), ZEQString("ZEQAfrDialogCommandHeader"));
  EXPECT_STREQ(header->GetFrameworkName(), "ZEQImmROQNavBaseUI");
  header->Release();
}

TEST_F(ComboHeaderTest, CloneWithoutMemoryGivesNullAndChangesNothing) {
  StartTool();
  zeq_test::LeakCheck leaks;
  zeq_test::CallRecorder calls;
  HostMonitor::Instance().FailAllAllocations(true);
  // The failure is reported as null. Subscribing is part of building the copy, so no callback may
  // have been added for an object that does not exist.
  EXPECT_EQ(Prototype()->Clone(), nullptr);
  HostMonitor::Instance().FailAllAllocations(false);
  EXPECT_EQ(calls.Count("AddCallback"), 0);
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
}

TEST_F(ComboHeaderTest, MetaClassQueriesAnswerFromTheClass) {
  StartTool();
  ZEQPLMToolbarImpactBottomToolbarHeader* prototype = Prototype();
  ZEQFrmWindow* w = Open("W");
  ZEQPLMToolbarImpactBottomToolbarHeader* copy = CopyFor(w);
  ZEQMetaClass* meta = ZEQPLMToolbarImpactBottomToolbarHeader::MetaObject();
  EXPECT_EQ(prototype->GetMetaObject(), meta);
  EXPECT_EQ(copy->GetMetaObject(), meta);
  EXPECT_EQ(copy->GetClassIdentity(), prototype->GetClassIdentity());
  // The copy's answer is compared with the class's for bases, an unrelated sibling and an empty
  // name. Agreement alone could hide a shared error, so the two checks after the loop fix one
  // positive and one negative answer.
  for (const char* name : {"ZEQPLMToolbarImpactBottomToolbarHeader", "ZEQAfrBottomToolbarHeader",
                           "ZEQAfrDialogCommandHeader", "ZEQCommandHeader", "ZEQEventSubscriber",
                           "ZEQBaseUnknown", "ZEQPLMToolbarImpactHeader", "ZEQCSO", ""})
    EXPECT_EQ(copy->IsAKindOf(name), meta->IsAKindOf(name)) << name;
  EXPECT_EQ(copy->IsAKindOf("ZEQAfrBottomToolbarHeader"), 1);
  EXPECT_EQ(copy->IsAKindOf("ZEQPLMToolbarImpactHeader"), 0);
}
