// SPDX-License-Identifier: Apache-2.0
// A front end gets what a user does with its widgets only once the session
// has checked the journal line, and comes back to the session to do it.
#include "CommandError.h"
#include "HostReset.h"
#include "HostSession.h"
#include "JournalCommand.h"
#include "SessionFrontEnd.h"
#include "ZEQFrmWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

std::string Joined(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids)
    out += (out.empty() ? "" : ",") + (id.empty() ? std::string("-") : id);
  return out;
}

/// Records each call, then does what the session would have done.
class PassingFrontEnd : public SessionFrontEnd {
public:
  explicit PassingFrontEnd(HostSession& session) : session_(session) {}
  std::vector<std::string> calls;

  void ActivateWindow(ZEQFrmWindow& w) override {
    calls.push_back("activate " + w.GetName());
    session_.ActivateWindow(w);
  }
  void CloseWindow(ZEQFrmWindow& w) override {
    calls.push_back("close " + w.GetName());
    session_.CloseWindow(w);
  }
  void Select(ZEQFrmWindow& w, const std::vector<std::string>& components,
              const std::vector<std::string>& contexts) override {
    calls.push_back("select " + w.GetName() + " " + Joined(components) + " in " + Joined(contexts));
    session_.SelectComponents(w, components, contexts);
  }
  void Pick(int line) override {
    calls.push_back("pick " + std::to_string(line));
    session_.PickLine(line);
  }
  void PrintCombo(std::ostream& out) override {
    calls.push_back("combo");
    out << "shown by the front end\n";
  }
  std::vector<std::string> ComboTexts() override {
    calls.push_back("texts");
    return shown;
  }
  // A front end's loop would take in changes here; this one shows a line.
  void WaitForChange(int) override {
    calls.push_back("wait");
    shown.push_back("came");
  }
  std::vector<std::string> shown{"first"};

private:
  HostSession& session_;
};

class FrontEndTest : public ::testing::Test {
protected:
  void SetUp() override { zeq_test::ResetHost(); }
  void TearDown() override {
    session.End();
    zeq_test::ResetHost();
  }
  void Run(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      session.Execute(JournalCommand::Parse(line));
  }

  std::ostringstream out, err;
  HostSession session{HostSession::Options{ZEQ_MODULE_PATH, {"."}}, out, err};
  PassingFrontEnd frontEnd{session};
};

TEST_F(FrontEndTest, GetsTheWidgetActionsOfCheckedLines) {
  session.SetFrontEnd(&frontEnd);
  Run({"load", "start", "component bolt name=Bolt type=Part", "component engine name=Engine",
       "window open a", "window open b", "select a bolt - in engine", "window activate a", "pick 0",
       "combo", "window close b"});
  EXPECT_THAT(frontEnd.calls,
              ElementsAre("select a bolt,- in engine", "activate a", "pick 0", "combo", "close b"));
  EXPECT_EQ(out.str(), "shown by the front end\n");
  EXPECT_EQ(session.CurrentWindowName(), "a");
  EXPECT_THAT(session.ComponentIds(), ElementsAre("bolt", "engine"));
}

TEST_F(FrontEndTest, WaitLineLooksAtWhatTheFrontEndShowsAndLetsItsLoopRun) {
  session.SetFrontEnd(&frontEnd);
  Run({"wait line first", "wait line came timeout=5"});
  EXPECT_THAT(frontEnd.calls, ElementsAre("texts", "texts", "wait", "texts"));
  try {
    session.Execute(JournalCommand::Parse("wait line never timeout=0"));
    ADD_FAILURE() << "the wait for a line that never comes ends in an error";
  } catch (const CommandError& error) {
    EXPECT_STREQ(error.what(),
                 "no line \"never\" in the combo after 0 s; it holds \"first\", \"came\"");
  }
}

TEST_F(FrontEndTest, LinesThatFailTheirChecksNeverReachIt) {
  session.SetFrontEnd(&frontEnd);
  Run({"load", "start", "component bolt", "window open a"});
  for (const char* line : {"window activate z", "window close z", "select a nut", "select z bolt",
                           "pick 9", "pick -1", "combo extra", "wait", "wait line",
                           "wait lines x", "wait line x timeout", "wait line x timeout=-1",
                           "wait line x timeout=1e9", "wait line x timeout=soon",
                           "wait line x after=1"})
    EXPECT_THROW(session.Execute(JournalCommand::Parse(line)), CommandError) << line;
  EXPECT_TRUE(frontEnd.calls.empty());
}

TEST_F(FrontEndTest, TypedOperationsAreCheckedAsTheirCommandsAre) {
  Run({"window open a editor=no"});
  ZEQFrmWindow* a = session.FindWindow("a");
  ASSERT_NE(a, nullptr);
  EXPECT_THROW(session.SelectComponents(*a, {}, {}), CommandError); // no editor
  EXPECT_THROW(session.OpenWindow("a"), CommandError);              // already open
  session.DefineComponent("bolt", "Bolt", nullptr, true);
  EXPECT_THROW(session.DefineComponent("bolt", "Other", nullptr, true), CommandError);
  ASSERT_NE(session.FindComponent("bolt"), nullptr);
  EXPECT_EQ(session.FindComponent("nut"), nullptr);
  EXPECT_THROW(session.PickLine(0), CommandError); // not started: no combo header
}

} // namespace
