// SPDX-License-Identifier: Apache-2.0
// The application frame: windows, the header copies it makes for them, the
// window events, headers and accesses.
#include "HostTest.h"

#include "HostMonitor.h"
#include "LeakCheck.h"
#include "ZEQAfrAccessFactory.h"
#include "ZEQAfrBottomToolbarHeader.h"
#include "ZEQAfrComboWrapper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCallbacks.h"
#include "ZEQCmdStarter.h"
#include "ZEQFrmEditor.h"
#include "ZEQFrmLayout.h"
#include "ZEQFrmWindow.h"
#include "ZEQIAfrStatusBarAddin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

/// What window events a subscriber saw: "activated W1", "deleted W2"...
/// Window names are read from a map kept by the test, as the sender may be
/// gone by the time the log is read.
struct EventLog {
  // The event's text with the sender's address. The address is only compared, never followed.
  std::vector<std::pair<std::string, void*>> events;
  // Turns the log into readable lines: {"activated", p}, with p listed as W1, becomes "activated
  // W1". A sender that is not listed shows as "?".
  std::vector<std::string> Named(const std::vector<std::pair<void*, std::string>>& names) const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      std::string name = "?";
      // There is no break, so the last match wins. If a new window gets the address of a destroyed
      // one, the newer name is the one used.
      for (const auto& n : names)
        if (n.first == e.second)
          name = n.second;
      out.push_back(e.first + " " + name);
    }
    return out;
  }
};

/// "activated" or "deleted" for the layout's window events.
std::string WindowEventName(const char* event) {
  // Compared as text, so the result does not depend on both sides being the same pointer.
  if (event == std::string(ZEQFrmWindow::WINDOW_ACTIVATED()))
    return "activated";
  if (event == std::string(ZEQFrmWindow::WINDOW_DELETED()))
    return "deleted";
  // Any other event keeps its own text and so stands out in a failed comparison.
  return event;
}

/// A status-bar header that tests can clone and inspect. Given a log, its
/// copies subscribe to the layout's window events as soon as they exist,
/// as a module's copies do when they bind themselves.
class ProbeHeader : public ZEQAfrBottomToolbarHeader {
public:
  // Makes an original, numbered 0. The counter belongs to the test and is held by reference, so it
  // must outlive every header that counts in it.
  ProbeHeader(const char* identifier, int& alive, EventLog* log = nullptr)
      : ZEQAfrBottomToolbarHeader(ZEQString(identifier)), alive_(alive), log_(log) {
    ++alive_;
  }
  ~ProbeHeader() override { --alive_; }

  // Must make a ProbeHeader, since CopyOf casts the frame's copies back to this class and alive_
  // has to count them.
  ZEQCommandHeader* Clone() override { return new ProbeHeader(this); }
  ZEQFrmEditor* Editor() const { return GetEditor(); }

  // Uses log_ unchecked: the subscriptions that lead here are made only when there is a log. The
  // line starts with the copy's number, as in "copy1 activated W1".
  void WindowEvent(const char* event, void* sender, ZEQNotification*, void*, int) {
    log_->events.push_back(
        {"copy" + std::to_string(number_) + " " + WindowEventName(event), sender});
  }

  // Shared by all probe headers, so the fixture sets it to 0 before each test and copy numbers
  // start at 1.
  static inline int copiesMade = 0;

private:
  // The cloning constructor takes over the original's counter and log and draws the next copy
  // number. Subscribing here, and not later, lets a copy hear the activation of the very window it
  // is made for.
  explicit ProbeHeader(ProbeHeader* original)
      : ZEQAfrBottomToolbarHeader(original), alive_(original->alive_), log_(original->log_),
        number_(++copiesMade) {
    ++alive_;
    ZEQFrmLayout* layout = ZEQFrmLayout::GetCurrentLayout();
    // A copy without a log, or made while there is no layout, stays silent but has already been
    // counted as alive.
    if (!log_ || !layout)
      return;
    auto method = static_cast<ZEQSubscriberMethod>(&ProbeHeader::WindowEvent);
    // Subscribed on the layout, not on one window, so each copy hears the events of all windows.
    AddCallback(this, layout, ZEQFrmWindow::WINDOW_ACTIVATED(), method, nullptr);
    AddCallback(this, layout, ZEQFrmWindow::WINDOW_DELETED(), method, nullptr);
  }
  int& alive_;
  EventLog* log_;
  int number_ = 0;
};

/// Logs window events with their sender.
class WindowWatcher : public ZEQEventSubscriber {
public:
  explicit WindowWatcher(EventLog& log) : log_(log) {}
  void OnWindow(const char* event, void* sender, ZEQNotification*, void*, int) {
    log_.events.push_back({WindowEventName(event), sender});
  }

private:
  EventLog& log_;
};

// Gives each test a fresh count of probe headers, an event log and helpers. Install prepares a
// header and its access, Open makes a window and so the header copies, and Events reads what was
// heard. Probe headers and the watcher write to the same log, so the order between them can be
// checked too.
class FrameTest : public HostTest {
protected:
  void SetUp() override {
    HostTest::SetUp();
    // Copy numbers appear in expected texts such as "copy1", so they must not carry over from one
    // test to the next.
    ProbeHeader::copiesMade = 0;
  }
  void TearDown() override {
    // Only tests that called Watch have a watcher. The fixture gives up its reference before the
    // host is torn down.
    if (watcher_)
      watcher_->Release();
    HostTest::TearDown();
  }

  static ZEQApplicationFrame& Frame() { return ZEQApplicationFrame::Instance(); }

  /// A frame-owned header and the status-bar access that runs it.
  ProbeHeader* Install(const char* identifier, const char* accessName, EventLog* log = nullptr) {
    // Not released here: a header with an identifier is owned by the frame and goes with
    // DestroyOwnedHeaders or Shutdown. Callers may use the returned pointer until then.
    auto* header = new ProbeHeader(identifier, alive_, log);
    ZEQCmdAccess* access = ZEQAfrAccessFactory::NewAccess("ZEQCmdStarter", accessName);
    // The access knows its header only by this identifier, which is looked up when a window opens.
    ZEQAfrAccessFactory::SetAccessCommand(access, identifier);
    Frame().AddStatusBarAccess(access);
    return header;
  }

  ZEQFrmWindow* Open(const char* name) {
    ZEQFrmEditor* editor = ZEQFrmEditor::Make(ZEQFrmEditor::TopElement::Selection, true);
    ZEQFrmWindow* window = Frame().OpenWindow(name, editor);
    // An opened window holds its own reference, so the editor lives as long as the window does. If
    // opening failed, this Release destroys the editor.
    if (editor)
      editor->Release();
    // Remembers the name by address, so that events can still be named after the window is gone. A
    // refused window is null and is not recorded.
    if (window)
      names_.push_back({window, name});
    return window;
  }

  /// Watches the layout's window events from now on.
  void Watch() {
    watcher_ = new WindowWatcher(log_);
    ZEQFrmLayout* layout = ZEQFrmLayout::GetCurrentLayout();
    auto method = static_cast<ZEQSubscriberMethod>(&WindowWatcher::OnWindow);
    AddCallback(watcher_, layout, ZEQFrmWindow::WINDOW_ACTIVATED(), method, nullptr);
    AddCallback(watcher_, layout, ZEQFrmWindow::WINDOW_DELETED(), method, nullptr);
  }
  // Hands over the events since the last call and empties the log, so each check sees only what
  // the steps just before it caused.
  std::vector<std::string> Events() {
    std::vector<std::string> out = log_.Named(names_);
    log_.events.clear();
    return out;
  }

  // Gives the copy made for the i-th status-bar access, or null when there is none or it is not a
  // probe header.
  static ProbeHeader* CopyOf(ZEQFrmWindow* window, std::size_t i = 0) {
    auto copies = Frame().GetCopies(window);
    return i < copies.size() ? dynamic_cast<ProbeHeader*>(copies[i]) : nullptr;
  }

  // Probe headers now alive, originals and copies together.
  int alive_ = 0;
  EventLog log_;
  WindowWatcher* watcher_ = nullptr;
  std::vector<std::pair<void*, std::string>> names_;
};

} // namespace

TEST_F(FrameTest, OpeningAWindowClonesEachStatusBarHeaderForItsEditor) {
  ProbeHeader* combo = Install("ProbeHdr", "ProbeMenu");
  ProbeHeader* second = Install("SecondHdr", "SecondMenu");
  // Given before any window opens, because a copy takes its values from the original when it is
  // cloned.
  combo->SetArgument("PLMImpactsOn");
  combo->SetAvailability(32, ZEQFrmStateAvailable);
  combo->SetComboIcon(1);
  combo->SetHeader("PLMToolbarImpact1");

  ZEQFrmWindow* first = Open("W1");
  ZEQFrmWindow* other = Open("W2");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(other, nullptr);
  // One copy for each installed header, in the order the accesses were added.
  ASSERT_EQ(Frame().GetCopies(first).size(), 2u);
  ProbeHeader* copy = CopyOf(first, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsCopy());
  EXPECT_EQ(copy->Editor(), first->GetEditor());
  EXPECT_EQ(CopyOf(first, 1)->GetID(), "SecondHdr");
  EXPECT_EQ(CopyOf(first, 1)->Editor(), first->GetEditor());
  EXPECT_EQ(CopyOf(other)->Editor(), other->GetEditor());
  EXPECT_NE(CopyOf(other)->Editor(), copy->Editor());
  // Two originals and two copies in each of two windows: 2 + 4 = 6.
  EXPECT_EQ(alive_, 2 + 2 * 2);

  // A copy carries what the original was given and shares its combo.
  EXPECT_EQ(copy->GetID(), "ProbeHdr");
  EXPECT_EQ(copy->GetArgument(), "PLMImpactsOn");
  EXPECT_EQ(copy->GetAvailabilityMask(), 32u);
  EXPECT_EQ(copy->GetAvailabilityState(), ZEQFrmStateAvailable);
  EXPECT_EQ(copy->GetComboIcon(), 1);
  EXPECT_EQ(copy->GetHeader(), "PLMToolbarImpact1");
  ASSERT_NE(combo->GetCombo(), nullptr);
  // The same object, not an equal one: what is changed in the combo through one copy shows in all.
  EXPECT_EQ(copy->GetCombo(), combo->GetCombo());
  EXPECT_EQ(CopyOf(other)->GetCombo(), combo->GetCombo());
  EXPECT_NE(second->GetCombo(), combo->GetCombo());

  // The original belongs to the frame, not to an editor.
  EXPECT_FALSE(combo->IsCopy());
  EXPECT_EQ(combo->Editor(), nullptr);
  EXPECT_EQ(ZEQCommandHeader::Find("ProbeHdr"), combo);
  // Only the originals are listed, although four copies exist as well.
  EXPECT_THAT(ZEQCommandHeader::OwnedHeaders(), ElementsAre(combo, second));
}

TEST_F(FrameTest, AnAccessWhoseHeaderIsUnknownGetsNoCopy) {
  ZEQCmdAccess* access = ZEQAfrAccessFactory::NewAccess("ZEQCmdStarter", "Orphan");
  ZEQAfrAccessFactory::SetAccessCommand(access, "NoSuchHdr");
  Frame().AddStatusBarAccess(access);
  ZEQFrmWindow* window = Open("W1");
  ASSERT_NE(window, nullptr);
  // The missing header costs the window a copy but does not keep it from opening.
  EXPECT_THAT(Frame().GetCopies(window), IsEmpty());
}

TEST_F(FrameTest, WindowEventsHaveTheWindowAsSender) {
  Watch();
  ZEQFrmWindow* first = Open("W1");
  Open("W2");
  EXPECT_THAT(Events(), ElementsAre("activated W1", "activated W2"));
  EXPECT_TRUE(Frame().ActivateWindow(first));
  EXPECT_THAT(Events(), ElementsAre("activated W1"));
  EXPECT_TRUE(Frame().CloseWindow(first));
  // first is current when it closes, so W2 becomes current, and the deletion is told before the
  // activation.
  EXPECT_THAT(Events(), ElementsAre("deleted W1", "activated W2"));
}

TEST_F(FrameTest, CopiesHearTheirWindowOpenAndGoBeforeTheNextActivation) {
  // No WindowWatcher here: the copies themselves do the listening and write to log_.
  Install("ProbeHdr", "ProbeMenu", &log_);
  ZEQFrmWindow* window = Open("W1");
  EXPECT_THAT(Events(), ElementsAre("copy1 activated W1"))
      << "copies exist before the announcement";
  ZEQFrmWindow* kept = Open("W2");
  // copy1 belongs to W1 but hears of W2 too, and the earlier subscriber is told first.
  EXPECT_THAT(Events(), ElementsAre("copy1 activated W2", "copy2 activated W2"));
  ASSERT_TRUE(Frame().ActivateWindow(window));
  EXPECT_THAT(Events(), ElementsAre("copy1 activated W1", "copy2 activated W1"));
  // One original and one copy for each of the two windows.
  ASSERT_EQ(alive_, 3);
  ZEQFrmEditor* editor = window->GetEditor();
  // Keeps the editor alive past its window, so that its count can show the window letting go: 2
  // now, for window and test, and 1 after the close.
  editor->AddRef();
  ASSERT_EQ(editor->GetReferenceCount(), 2u);

  EXPECT_TRUE(Frame().CloseWindow(window));
  // Every copy heard of the deletion; the closed window's copy was gone
  // before the next window's activation.
  EXPECT_THAT(Events(), ElementsAre("copy1 deleted W1", "copy2 deleted W1", "copy2 activated W2"));
  EXPECT_EQ(alive_, 2);
  ZEQFrmLayout* layout = ZEQFrmLayout::GetCurrentLayout();
  // With a null subscriber the callbacks of all subscribers on the layout are counted. What is
  // left is copy2's pair, one for activation and one for deletion.
  EXPECT_EQ(CountCallbacks(nullptr, layout), 2) << "a destroyed copy drops its subscriptions";
  // window now points to a destroyed object. It serves only as a key that matches nothing, here
  // and in the second CloseWindow below.
  EXPECT_THAT(Frame().GetCopies(window), IsEmpty());
  EXPECT_EQ(Frame().FindWindow("W1"), nullptr);
  EXPECT_EQ(editor->GetReferenceCount(), 1u) << "the window is gone and released its editor";
  editor->Release();
  EXPECT_EQ(layout->GetCurrentWindow(), kept);
  EXPECT_NE(CopyOf(kept), nullptr);
  EXPECT_FALSE(Frame().CloseWindow(window)) << "an unknown window";
}

TEST_F(FrameTest, ShutdownDestroysEverythingWithoutAnnouncing) {
  Install("ProbeHdr", "ProbeMenu", &log_);
  Open("W1");
  Open("W2");
  // Installed after both windows opened, so it gets no copies; its line in the combo is there to
  // be found after the shutdown.
  Install("OtherHdr", "OtherMenu")->GetCombo()->SetLine(ZEQUnicodeString("kept"), -1, 64);
  // Drops the events of opening, so that the check after Shutdown sees only what Shutdown caused.
  Events();
  // Two originals, and the two copies of ProbeHdr.
  ASSERT_EQ(alive_, 2 + 2);

  Frame().Shutdown();
  EXPECT_THAT(Events(), IsEmpty());
  EXPECT_EQ(alive_, 0);
  EXPECT_THAT(ZEQCommandHeader::OwnedHeaders(), IsEmpty());
  EXPECT_THAT(Frame().GetStatusBarAccesses(), IsEmpty());
  EXPECT_THAT(Frame().GetLayout()->GetWindows(), IsEmpty());
  EXPECT_EQ(Frame().GetLayout()->GetCurrentWindow(), nullptr);
  ASSERT_NE(Frame().FindCombo("OtherHdr"), nullptr) << "combos stay readable until Reset";
  EXPECT_EQ(Frame().FindCombo("OtherHdr")->GetLineCount(), 1);
}

TEST_F(FrameTest, ClosingTheCurrentWindowActivatesTheMostRecentlyActivatedOther) {
  ZEQFrmWindow* a = Open("A");
  ZEQFrmWindow* b = Open("B");
  ZEQFrmWindow* c = Open("C");
  ZEQFrmWindow* d = Open("D");
  ZEQFrmLayout* layout = ZEQFrmLayout::GetCurrentLayout();
  ASSERT_EQ(layout->GetCurrentWindow(), d);
  Frame().ActivateWindow(c);
  Frame().ActivateWindow(a);
  // Opening left A, B, C, D. Activating C gives A, B, D, C, and A then gives B, D, C, A; this
  // repeated call must not alter that.
  Frame().ActivateWindow(a); // already the most recent: the order stands
  // Activations, oldest first: B, D, C, A. The one to come back is neither
  // the first nor the last opened.
  Watch();

  EXPECT_TRUE(Frame().CloseWindow(a));
  EXPECT_EQ(layout->GetCurrentWindow(), c);
  EXPECT_THAT(Events(), ElementsAre("deleted A", "activated C"));

  // Closing a window that is not current changes nothing else.
  EXPECT_TRUE(Frame().CloseWindow(b));
  EXPECT_EQ(layout->GetCurrentWindow(), c);
  EXPECT_THAT(Events(), ElementsAre("deleted B"));

  // The order is now D, C, since A and B are closed, so D comes back.
  EXPECT_TRUE(Frame().CloseWindow(c));
  EXPECT_EQ(layout->GetCurrentWindow(), d);
  EXPECT_THAT(Events(), ElementsAre("deleted C", "activated D"));

  // With no window left there is no current one, and no activation is announced.
  EXPECT_TRUE(Frame().CloseWindow(d));
  EXPECT_EQ(layout->GetCurrentWindow(), nullptr);
  EXPECT_THAT(Events(), ElementsAre("deleted D"));
}

/// Closes, from its window-deleted callback, the window being deleted, or
/// every window at once.
class Closer : public ZEQEventSubscriber {
public:
  explicit Closer(bool all) : all_(all) {}
  // Runs while the frame is still deleting the window, and calls back into the frame from there.
  // The cast is sound because the sender of a window event is the window itself.
  void OnDeleted(const char*, void* sender, ZEQNotification*, void*, int) {
    ++calls;
    ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
    if (all_)
      frame.GetLayout()->RemoveAll();
    else
      closedAgain = frame.CloseWindow(static_cast<ZEQFrmWindow*>(sender));
  }
  int calls = 0;
  bool closedAgain = false;

private:
  bool all_;
};

TEST_F(FrameTest, AWindowClosedAgainFromItsOwnDeletionIsRemovedOnce) {
  // Both ways run in one test. The Shutdown at the end of each round destroys the round's headers
  // and windows, so the next can install the same identifier and use the same window names.
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "every window removed" : "the window closed again");
    Install("ProbeHdr", "ProbeMenu");
    ZEQFrmWindow* kept = Open("Kept");
    ZEQFrmWindow* closed = Open("Closed");
    ZEQFrmLayout* layout = ZEQFrmLayout::GetCurrentLayout();
    auto* closer = new Closer(all);
    const int subscription =
        AddCallback(closer, layout, ZEQFrmWindow::WINDOW_DELETED(),
                    static_cast<ZEQSubscriberMethod>(&Closer::OnDeleted), nullptr);
    ASSERT_EQ(alive_, 3);

    // The outer call succeeds and the one made from the callback gets false, as the window is
    // already on its way out. When every window is removed instead, closedAgain simply keeps its
    // initial false.
    EXPECT_TRUE(Frame().CloseWindow(closed));
    // Also 1 when all windows go: RemoveAll took Kept away without announcing it.
    EXPECT_EQ(closer->calls, 1) << "one announcement";
    EXPECT_FALSE(closer->closedAgain);
    EXPECT_EQ(Frame().FindWindow("Closed"), nullptr);
    EXPECT_EQ(layout->GetWindows().size(), all ? 0u : 1u);
    EXPECT_EQ(layout->GetCurrentWindow(), all ? nullptr : kept);
    // Ended before the closer is released and before Shutdown, so this round's closer plays no
    // part in the next.
    RemoveCallback(subscription);
    closer->Release();
    Frame().Shutdown();
    EXPECT_EQ(alive_, 0);
  }
}

TEST_F(FrameTest, WindowNamesAreUnique) {
  Install("ProbeHdr", "ProbeMenu");
  ASSERT_NE(Open("W1"), nullptr);
  // The name is taken, so nothing opens, and the editor made for the attempt is released by Open.
  EXPECT_EQ(Open("W1"), nullptr);
  EXPECT_EQ(Frame().GetLayout()->GetWindows().size(), 1u);
  // The original and W1's copy.
  EXPECT_EQ(alive_, 2) << "no copy for a window that did not open";
}

TEST_F(FrameTest, NoMemoryOpensNoWindowAndLeaksNothing) {
  Install("ProbeHdr", "ProbeMenu");
  // Made before memory fails and before the leak check starts, so the check covers only what
  // OpenWindow does, including any reference it takes on the editor.
  ZEQFrmEditor* editor = ZEQFrmEditor::Make(ZEQFrmEditor::TopElement::Selection, true);
  zeq_test::LeakCheck leaks;
  HostMonitor::Instance().FailAllAllocations(true);
  EXPECT_EQ(Frame().OpenWindow("W1", editor), nullptr);
  HostMonitor::Instance().FailAllAllocations(false);
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);

  // A copy that cannot be made leaves the window without it.
  HostMonitor::Instance().FailAllocationAt(2);
  ZEQFrmWindow* window = Frame().OpenWindow("W2", editor);
  ASSERT_NE(window, nullptr);
  EXPECT_THAT(Frame().GetCopies(window), IsEmpty());
  editor->Release();
}

TEST_F(FrameTest, LayoutAndCombosMayBeAbsent) {
  ProbeHeader* header = Install("ProbeHdr", "ProbeMenu");
  ASSERT_NE(ZEQFrmLayout::GetCurrentLayout(), nullptr);
  // Available again right after the check: the rest of the test, and the host, expect a layout.
  Frame().SetLayoutAvailable(false);
  EXPECT_EQ(ZEQFrmLayout::GetCurrentLayout(), nullptr);
  Frame().SetLayoutAvailable(true);

  ZEQAfrComboWrapper* combo = header->GetCombo();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(Frame().FindCombo("ProbeHdr"), combo);
  // Only hides the combos and does not destroy them, which is why the same pointer returns below.
  Frame().SetCombosAvailable(false);
  EXPECT_EQ(header->GetCombo(), nullptr);
  Frame().SetCombosAvailable(true);
  EXPECT_EQ(header->GetCombo(), combo) << "the same combo comes back";

  auto* anonymous = new ProbeHeader("", alive_);
  EXPECT_EQ(anonymous->GetCombo(), nullptr) << "no identifier, no combo";
  EXPECT_EQ(ZEQCommandHeader::Find(""), nullptr);
  // This header was not taken over by the frame, so the test releases it; the installed one is
  // then the only one alive.
  anonymous->Release();
  EXPECT_EQ(alive_, 1);
}

TEST_F(FrameTest, ResourceFilesGoUpTheBasesByLevel) {
  ProbeHeader* header = Install("ProbeHdr", "ProbeMenu");
  // Level 0 is the header's own class, each step up is one base further, and beyond the last base
  // the answer is empty. A negative level counts as 0.
  struct Case {
    int level;
    const char* file;
  } cases[] = {{-1, "ZEQAfrBottomToolbarHeader"},
               {0, "ZEQAfrBottomToolbarHeader"},
               {1, "ZEQAfrDialogCommandHeader"},
               {2, "ZEQCommandHeader"},
               {3, ""},
               {50, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(header->GetResourceFile(c.level), c.file) << "level " << c.level;
}

TEST_F(FrameTest, HostClassesChainToTheObjectBase) {
  ZEQMetaClass* bottom = ZEQAfrBottomToolbarHeader::MetaObject();
  ASSERT_NE(bottom, nullptr);
  // Asking again gives the same object, so meta classes can be compared by pointer.
  EXPECT_EQ(ZEQAfrBottomToolbarHeader::MetaObject(), bottom);
  for (const char* base : {"ZEQAfrBottomToolbarHeader", "ZEQAfrDialogCommandHeader",
                           "ZEQCommandHeader", "ZEQEventSubscriber", "ZEQBaseUnknown"})
    EXPECT_EQ(bottom->IsAKindOf(base), 1) << base;
  // The relation runs only upwards: a base is not a kind of its derived class.
  EXPECT_EQ(ZEQCommandHeader::MetaObject()->IsAKindOf("ZEQAfrBottomToolbarHeader"), 0);
  EXPECT_EQ(ZEQCmdStarter::MetaObject()->IsAKindOf("ZEQCmdAccess"), 1);
  EXPECT_EQ(ZEQIAfrStatusBarAddin::MetaObject()->GetTypeOfClass(), TypeOfClassInterface);
  EXPECT_STREQ(ZEQIAfrStatusBarAddin::MetaObject()->GetClassName(), "ZEQIAfrStatusBarAddin");

  auto* header = new ProbeHeader("ProbeHdr", alive_);
  // ProbeHeader declares no meta object of its own, so its instances answer with that of the
  // nearest host class.
  EXPECT_EQ(header->GetMetaObject(), bottom);
  EXPECT_EQ(header->IsAKindOf("ZEQCommandHeader"), 1);
  EXPECT_EQ(header->GetClassIdentity(), bottom->GetClassIdentity());
}

TEST_F(FrameTest, OwnedHeadersAreFoundByIdentifierNewestFirst) {
  auto* older = new ProbeHeader("Same", alive_);
  auto* newer = new ProbeHeader("Same", alive_);
  // Two headers may share an identifier; the later one hides the earlier until it is destroyed.
  EXPECT_EQ(ZEQCommandHeader::Find("Same"), newer);
  EXPECT_EQ(ZEQCommandHeader::Find("same"), nullptr);
  EXPECT_EQ(ZEQCommandHeader::Find(nullptr), nullptr);
  newer->Release();
  EXPECT_EQ(ZEQCommandHeader::Find("Same"), older) << "a destroyed header is forgotten";
  // The copy has the same identifier but does not enter the owned list, so Find and
  // DestroyOwnedHeaders pass it by and the caller must release it.
  ZEQCommandHeader* copy = older->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_THAT(ZEQCommandHeader::OwnedHeaders(), ElementsAre(older)) << "copies are not owned";
  copy->Release();
  ZEQCommandHeader::DestroyOwnedHeaders();
  EXPECT_EQ(alive_, 0);
  EXPECT_EQ(ZEQCommandHeader::Find("Same"), nullptr);
}

TEST_F(FrameTest, HeadersWithoutIdentifierAreOwnedOnceTheyGetOne) {
  auto* header = new ProbeHeader("", alive_);
  EXPECT_THAT(ZEQCommandHeader::OwnedHeaders(), IsEmpty());
  header->SetID("Late");
  // Only the first identifier counts; a later one is dropped without an error.
  header->SetID("Ignored");
  EXPECT_EQ(header->GetID(), "Late");
  EXPECT_EQ(ZEQCommandHeader::Find("Late"), header);
  // Shows that the late identifier really passed ownership on: the test never releases the header
  // itself.
  ZEQCommandHeader::DestroyOwnedHeaders();
  EXPECT_EQ(alive_, 0);
}

TEST_F(FrameTest, CommandsStartThroughTheLauncher) {
  auto* header = new ProbeHeader("ProbeHdr", alive_);
  EXPECT_EQ(header->StartCommand(), E_FAIL) << "no launcher";
  std::vector<std::string> started;
  // The launcher decides what starting means, and its return value comes back from StartCommand.
  // It captures started by reference, so it must not be called after this test has ended.
  ZEQCommandHeader::SetLauncher([&](ZEQCommandHeader& h) {
    started.push_back(h.GetID().Std());
    return 0;
  });
  EXPECT_EQ(header->StartCommand(), 0);
  EXPECT_THAT(started, ElementsAre("ProbeHdr"));
}

TEST_F(FrameTest, AccessFactoryMakesOnlyNamedStarters) {
  zeq_test::LeakCheck leaks;
  ZEQCmdAccess* access = ZEQAfrAccessFactory::NewAccess("ZEQCmdStarter", "PLMToolbarImpactMenu");
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->GetAccessClass(), "ZEQCmdStarter");
  EXPECT_EQ(access->GetName(), "PLMToolbarImpactMenu");
  EXPECT_EQ(access->IsAKindOf("ZEQCmdStarter"), 1);
  EXPECT_NE(dynamic_cast<ZEQCmdStarter*>(access), nullptr);
  EXPECT_EQ(access->GetReferenceCount(), 1u);
  // A new access runs nothing until SetAccessCommand names a header.
  EXPECT_TRUE(access->GetCommand().IsEmpty());
  ZEQAfrAccessFactory::SetAccessCommand(access, "PLMToolbarImpactHdr");
  EXPECT_EQ(access->GetCommand(), "PLMToolbarImpactHdr");
  // A null access is ignored, so the result of a failed NewAccess can be passed on unchecked.
  ZEQAfrAccessFactory::SetAccessCommand(nullptr, "PLMToolbarImpactHdr");
  // This access was never added to the status bar, so the test holds the only reference.
  access->Release();

  // Null for an unknown class, for the right class in the wrong case, and for a missing access
  // name.
  EXPECT_EQ(ZEQAfrAccessFactory::NewAccess("ZEQCmdHeader", "Menu"), nullptr);
  EXPECT_EQ(ZEQAfrAccessFactory::NewAccess("zeqcmdstarter", "Menu"), nullptr);
  EXPECT_EQ(ZEQAfrAccessFactory::NewAccess("ZEQCmdStarter", ""), nullptr);
  // Running out of memory also gives null, and the leak check below shows that nothing was left
  // half made.
  HostMonitor::Instance().FailAllAllocations(true);
  EXPECT_EQ(ZEQAfrAccessFactory::NewAccess("ZEQCmdStarter", "Menu"), nullptr);
  HostMonitor::Instance().FailAllAllocations(false);
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
}
