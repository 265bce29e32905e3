// SPDX-License-Identifier: Apache-2.0
// What the frame tells a front end: combo changes, and windows opening,
// becoming current and closing, in the order a front end must follow them.
#include "HostTest.h"

#include "ZEQAfrComboWrapper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQFrameObserver.h"
#include "ZEQFrmWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Records what the frame tells its observer and compares the record with the expected sequence.
// The observer turns each call into a line of text such as "opened a", taking the window's name at
// once, so the record can be read after the window has gone. The fixture registers it once the
// host is set up and withdraws it before the host is torn down, so the tests only act on combos
// and windows and read calls.
class RecordingObserver : public ZEQFrameObserver {
public:
  std::vector<std::string> calls;
  void ComboChanged(const std::string& id) override { calls.push_back("combo " + id); }
  void WindowOpened(ZEQFrmWindow& w) override { calls.push_back("opened " + w.GetName()); }
  void WindowActivated(ZEQFrmWindow& w) override { calls.push_back("current " + w.GetName()); }
  void WindowClosing(ZEQFrmWindow& w) override { calls.push_back("closing " + w.GetName()); }
};

class FrameObserverTest : public HostTest {
protected:
  void SetUp() override {
    HostTest::SetUp();
    ZEQApplicationFrame::Instance().SetObserver(&observer);
  }
  void TearDown() override {
    // Withdrawn first, so that whatever the base tear-down closes is no longer reported.
    ZEQApplicationFrame::Instance().SetObserver(nullptr);
    HostTest::TearDown();
  }
  RecordingObserver observer;
};

TEST_F(FrameObserverTest, EachChangeOfAComboIsToldAndNothingElse) {
  ZEQAfrComboWrapper* combo = ZEQApplicationFrame::Instance().GetCombo("Hdr");
  combo->SetLine(ZEQUnicodeString("a"), -1, ZEQAfrComboWrapper::ModeInsert);
  combo->SetLine(ZEQUnicodeString("b"), ZEQString("Part"), -1, ZEQAfrComboWrapper::ModeInsert,
                 nullptr);
  combo->SetSelect(1, 1);
  combo->SetDropDownTextWidth(50);
  combo->ClearLine(0);
  combo->ClearLine();
  // Six changes, six calls: two lines inserted, one selection, one width, one line cleared, then
  // all lines cleared.
  EXPECT_EQ(observer.calls, std::vector<std::string>(6, "combo Hdr"));

  observer.calls.clear();
  // The combo is empty by now, so position 5 lies beyond its end.
  combo->SetLine(ZEQUnicodeString("x"), 5, ZEQAfrComboWrapper::ModeInsert); // refused
  combo->ClearLine(3);                                                      // no such line
  combo->SetSelect(0, 1);                                                   // no such line
  combo->GetLineCount();
  EXPECT_TRUE(observer.calls.empty());
}

TEST_F(FrameObserverTest, WindowsAreToldAfterTheFrameHasDoneItsWork) {
  ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
  ZEQFrmWindow* a = frame.OpenWindow("a", nullptr);
  ZEQFrmWindow* b = frame.OpenWindow("b", nullptr);
  frame.ActivateWindow(a);
  frame.CloseWindow(b); // not current: nothing else becomes current
  frame.OpenWindow("c", nullptr);
  // c is current, so its closing is followed by a, the last activated window still open.
  frame.CloseWindow(frame.FindWindow("c")); // current: the last activated one follows
  frame.ActivateWindow(nullptr);            // unknown: nothing told
  EXPECT_THAT(observer.calls, ElementsAre("opened a", "opened b", "current a", "closing b",
                                          "opened c", "closing c", "current a"));
}

TEST_F(FrameObserverTest, ShutdownTellsOfEveryWindowClosing) {
  ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
  frame.OpenWindow("a", nullptr);
  frame.OpenWindow("b", nullptr);
  observer.calls.clear();
  frame.Shutdown();
  // During shutdown no window becomes current in between, unlike when windows are closed one by
  // one.
  EXPECT_THAT(observer.calls, ElementsAre("closing a", "closing b"));
}

} // namespace
