// SPDX-License-Identifier: Apache-2.0
// A front end gets what a user does with its widgets only once the
// interpreter has checked the journal line, and comes back to the session's
// typed operations to do it; the session's own words come on their channels.
#include "CommandError.h"
#include "HostReset.h"
#include "HostSession.h"
#include "JournalCommand.h"
#include "JournalInterpreter.h"
#include "SessionFrontEnd.h"
#include "SessionOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Runs journal lines through the interpreter with a recording front end between it and the
// session. Each widget action is noted as text and then passed on to the session, so a test can
// compare both the calls made and the state they leave. The session's output is recorded too,
// marked by channel. Some tests call the session's typed operations directly, to show that the
// checks hold without the interpreter.
std::string Joined(const std::vector<std::string>& ids) {
  std::string out;
  // An empty id is shown as "-", as the journal writes it: "bolt" and "" give "bolt,-".
  for (const std::string& id : ids)
    out += (out.empty() ? "" : ",") + (id.empty() ? std::string("-") : id);
  return out;
}

/// Each channel on its own, marked.
class RecordedOutput : public SessionOutput {
public:
  // One list for all four channels keeps the order in which lines came across them.
  std::vector<std::string> lines;
  void Result(const std::string& text) override { lines.push_back("result: " + text); }
  void Report(const std::string& text) override { lines.push_back("report: " + text); }
  void Warning(const std::string& text) override { lines.push_back("warning: " + text); }
  void Note(const std::string& text) override { lines.push_back("note: " + text); }
};

/// Records each call, then does what the session would have done.
class PassingFrontEnd : public SessionFrontEnd {
public:
  explicit PassingFrontEnd(HostSession& session) : session_(session) {}
  std::vector<std::string> calls;

  void ActivateWindow(const std::string& w) override {
    calls.push_back("activate " + w);
    session_.ActivateWindow(w);
  }
  void CloseWindow(const std::string& w) override {
    calls.push_back("close " + w);
    session_.CloseWindow(w);
  }
  void Select(const std::string& w, const std::vector<std::string>& components,
              const std::vector<std::string>& contexts) override {
    calls.push_back("select " + w + " " + Joined(components) + " in " + Joined(contexts));
    session_.Select(w, components, contexts);
  }
  void Pick(int line) override {
    calls.push_back("pick " + std::to_string(line));
    session_.Pick(line);
  }
  void Undo() override {
    calls.push_back("undo");
    session_.Undo();
  }
  ComboView ShownCombo() override {
    calls.push_back("combo");
    ComboView shown;
    for (const char* text : shown_)
      shown.lines.push_back({ZEQUnicodeString(text), nullptr});
    return shown;
  }
  // A front end's loop would take in changes here; this one shows a line.
  void WaitForChange(int) override {
    calls.push_back("wait");
    shown_.push_back("came");
  }
  void SetEnvironment(const std::string& name, const std::string* value) override {
    calls.push_back(value ? "env " + name + "=" + *value : "env unset " + name);
    SessionFrontEnd::SetEnvironment(name, value);
  }

private:
  HostSession& session_;
  std::vector<const char*> shown_{"shown by the front end"};
};

// The impact command's library lies beside the module.
std::string ModuleFolder() {
  const std::string module = ZEQ_MODULE_PATH;
  return module.substr(0, module.rfind('/'));
}

class FrontEndTest : public ::testing::Test {
protected:
  // The session is ended while it and the objects built on it still exist; only then is the host's
  // shared state reset for the next test.
  void TearDown() override {
    session.End();
    zeq_test::ResetHost();
  }
  // A line that throws stops the run and fails the test, so lines meant to fail are executed
  // outside this helper.
  void Run(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      interpreter.Execute(JournalCommand::Parse(line));
  }

  // Before the session, which makes itself the frame's launcher and observer.
  const bool reset = (zeq_test::ResetHost(), true);
  RecordedOutput output;
  HostSession session{HostSession::Options{ZEQ_MODULE_PATH, {ModuleFolder()}, false, nullptr},
                      output};
  PassingFrontEnd frontEnd{session};
  JournalInterpreter interpreter{session, &frontEnd};
};

TEST_F(FrontEndTest, GetsTheWidgetActionsOfCheckedLines) {
  Run({"load", "start", "component bolt name=Bolt type=Part", "component engine name=Engine",
       "window open a", "window open b", "select a bolt - in engine", "window activate a", "pick 0",
       "combo", "window close b"});
  // Loading, starting, defining components and opening windows leave no call here; only the
  // actions on widgets pass through the front end.
  EXPECT_THAT(frontEnd.calls,
              ElementsAre("select a bolt,- in engine", "activate a", "pick 0", "combo", "close b"));
  // The text is the front end's own line, which shows that the combo command prints what
  // ShownCombo returned.
  EXPECT_THAT(output.lines, ElementsAre("result: combo: 1 line\n  0 \"shown by the front end\"\n"));
  EXPECT_EQ(session.CurrentWindowName(), "a");
  EXPECT_THAT(session.ComponentIds(), ElementsAre("bolt", "engine"));
}

// A front end whose threads read the environment sets it its own way: the
// journal's env reaches the process only through the front end.
TEST_F(FrontEndTest, EnvSetsTheEnvironmentThroughTheFrontEndAlone) {
  class KeptAside : public PassingFrontEnd {
  public:
    using PassingFrontEnd::PassingFrontEnd;
    void SetEnvironment(const std::string& name, const std::string* value) override {
      calls.push_back(value ? "env " + name + "=" + *value : "env unset " + name);
    }
  };
  const char* const name = "ZEQ_FRONT_END_ENV_PROBE";
  ASSERT_EQ(std::getenv(name), nullptr);
  KeptAside aside{session};
  JournalInterpreter byAside{session, &aside};
  for (const char* line :
       {"env set ZEQ_FRONT_END_ENV_PROBE \"a b\"", "env set ZEQ_FRONT_END_ENV_PROBE",
        "env set ZEQ_FRONT_END_ENV_PROBE \"\"", "env unset ZEQ_FRONT_END_ENV_PROBE"})
    byAside.Execute(JournalCommand::Parse(line));
  for (const char* line : {"env set \"\" x", "env set A=B x", "env set", "env get X"})
    EXPECT_THROW(byAside.Execute(JournalCommand::Parse(line)), CommandError) << line;
  EXPECT_THAT(aside.calls,
              ElementsAre("env ZEQ_FRONT_END_ENV_PROBE=a b", "env ZEQ_FRONT_END_ENV_PROBE=1",
                          "env ZEQ_FRONT_END_ENV_PROBE=", "env unset ZEQ_FRONT_END_ENV_PROBE"));
  EXPECT_EQ(std::getenv(name), nullptr);
  // The plain way sets and unsets the process's own.
  Run({"env set ZEQ_FRONT_END_ENV_PROBE v"});
  ASSERT_NE(std::getenv(name), nullptr);
  EXPECT_STREQ(std::getenv(name), "v");
  Run({"env unset ZEQ_FRONT_END_ENV_PROBE"});
  EXPECT_EQ(std::getenv(name), nullptr);
  EXPECT_THAT(frontEnd.calls,
              ElementsAre("env ZEQ_FRONT_END_ENV_PROBE=v", "env unset ZEQ_FRONT_END_ENV_PROBE"));
}

TEST_F(FrontEndTest, WaitLineLooksAtWhatTheFrontEndShowsAndLetsItsLoopRun) {
  Run({"wait line \"shown by the front end\"", "wait line came timeout=5"});
  EXPECT_THAT(frontEnd.calls, ElementsAre("combo", "combo", "wait", "combo"));
  // Even a wait of no time takes in, once, what came before it gives up.
  frontEnd.calls.clear();
  try {
    interpreter.Execute(JournalCommand::Parse("wait line never timeout=0"));
    ADD_FAILURE() << "the wait for a line that never comes ends in an error";
  } catch (const CommandError& error) {
    EXPECT_STREQ(error.what(), "no line \"never\" in the combo after 0 s; it holds "
                               "\"shown by the front end\", \"came\", \"came\"");
  }
  EXPECT_THAT(frontEnd.calls, ElementsAre("combo", "wait", "combo"));
}

TEST_F(FrontEndTest, LinesThatFailTheirChecksNeverReachIt) {
  Run({"load", "start", "component bolt", "window open a", "window open n editor=no"});
  for (const char* line :
       {"window activate z", "window close z", "select a nut", "select z bolt", "select n bolt",
        "pick 9", "pick -1", "combo extra", "wait", "wait line", "wait lines x",
        "wait line x timeout", "wait line x timeout=-1", "wait line x timeout=1e9",
        "wait line x timeout=soon", "wait line x after=1"})
    EXPECT_THROW(interpreter.Execute(JournalCommand::Parse(line)), CommandError) << line;
  EXPECT_TRUE(frontEnd.calls.empty());
}

// One way to write a number, for every number of the language: decimal,
// with a fraction only where seconds are counted.
TEST_F(FrontEndTest, EveryNumberIsWrittenInDecimalAlone) {
  Run({"load", "start"});
  struct NumberCase {
    const char* line;
    const char* told; // the start of the error; null for none
  };
  const NumberCase cases[] = {
      {"pick 0", "the combo has no line 0"}, // read, and then looked for
      {"pick +0", "bad number \"+0\""},
      {"pick 0x0", "bad number \"0x0\""},
      {"pick \" 0\"", "bad number \" 0\""},
      {"pick 0.0", "bad number \"0.0\""},
      {"prefs set-int K -7", nullptr},
      {"prefs set-int K 1e3", "bad number \"1e3\""},
      {"prefs set-int K -", "bad number \"-\""},
      {"prefs set-int K +7", "bad number \"+7\""},
      {"wait line x timeout=0", "no line \"x\""},
      {"wait line x timeout=0.0", "no line \"x\""},
      {"wait line x timeout=0x10", "bad timeout \"0x10\""},
      {"wait line x timeout=+0", "bad timeout \"+0\""},
      {"wait line x timeout=1e1", "bad timeout \"1e1\""},
      {"wait line x timeout=.5", "bad timeout \".5\""},
      {"wait line x timeout=5.", "bad timeout \"5.\""},
      {"wait line x timeout=-0", "no line \"x\" in the combo after 0 s"},
      {"wait line x timeout=\" 1\"", "bad timeout \" 1\""},
      {"wait line x timeout=3601", "bad timeout \"3601\""},
  };
  for (const NumberCase& c : cases) {
    try {
      interpreter.Execute(JournalCommand::Parse(c.line));
      EXPECT_EQ(c.told, nullptr) << c.line;
    } catch (const CommandError& error) {
      ASSERT_NE(c.told, nullptr) << c.line << ": " << error.what();
      EXPECT_EQ(std::string(error.what()).rfind(c.told, 0), 0u) << c.line << ": " << error.what();
    }
  }
}

// Calls the session without interpreter or front end. The order matters: window a and bolt must
// exist before the duplicates are tried, and nothing is loaded, which the last three calls rely
// on.
TEST_F(FrontEndTest, TypedOperationsAreCheckedAsTheirCommandsAre) {
  HostSession::WindowSetup noEditor;
  noEditor.editor = false;
  session.OpenWindow("a", noEditor);
  EXPECT_THROW(session.Select("a", {}, {}), CommandError); // no editor
  EXPECT_THROW(session.OpenWindow("a"), CommandError);     // already open
  EXPECT_THROW(session.ActivateWindow("z"), CommandError); // not open
  EXPECT_THROW(session.CloseWindow("z"), CommandError);
  session.DefineComponent("bolt", "Bolt", nullptr, true);
  EXPECT_THROW(session.DefineComponent("bolt", "Other", nullptr, true), CommandError);
  EXPECT_TRUE(session.HasComponent("bolt"));
  EXPECT_FALSE(session.HasComponent("nut"));
  session.OpenWindow("b");
  EXPECT_THROW(session.Select("b", {"nut"}, {}), CommandError);
  // The component exists this time, so it is the unknown context that is refused.
  EXPECT_THROW(session.Select("b", {"bolt"}, {"nut"}), CommandError);
  EXPECT_THROW(session.Pick(0), CommandError); // not started: no combo header
  EXPECT_THROW(session.RunImpact(), CommandError);
  EXPECT_THROW(session.StartTool(), CommandError); // not loaded
}

TEST_F(FrontEndTest, TheImpactCommandReportsOnItsChannelAndRefreshesTheCombo) {
  Run({"load", "start", "component bolt name=Bolt type=Part", "window open a", "select a bolt",
       "impact"});
  // An assertion rather than an expectation, since front() on an empty vector is undefined.
  ASSERT_FALSE(output.lines.empty());
  EXPECT_EQ(output.lines.front(), "report: impact: 1 component: Bolt\n");
  // The history shows at once, with no refresh asked for.
  const ComboView combo = session.Combo();
  // Stops the test when the size is wrong, so that lines[1] below is not read past the end.
  ASSERT_EQ(combo.lines.size(), 2u);
  EXPECT_EQ(ComboView::Utf8(combo.lines[1].text), "Bolt");
  // The icon's name is the type given to the component in the journal.
  EXPECT_EQ(combo.lines[1].IconName(), "Part");
}

} // namespace

TEST_F(FrontEndTest, APickedHistoryLineIsRevealedThroughTheFrontEndOnly) {
  // a opens before bolt is defined, so only b shows it.
  Run({"env set ROQNav_IG_ClearHistory", "load", "start", "component engine name=Engine",
       "window open a", "component bolt name=Bolt type=Part", "window open b",
       "select b bolt in engine", "impact", "select b", "window activate a"});
  frontEnd.calls.clear();
  session.PickLine(3); // clear line, separator, summary, then the history
  const HostSession::HistoryLine revealed = session.RevealHistoryLine(3, frontEnd);
  EXPECT_EQ(revealed.window, "b");
  EXPECT_THAT(frontEnd.calls, ElementsAre("activate b", "select b bolt in engine"));
  // The clear, then its undo through the front end, once.
  frontEnd.calls.clear();
  Run({"pick 0"});
  EXPECT_EQ(session.ClearedCount(), 1);
  Run({"undo"});
  EXPECT_EQ(session.ClearedCount(), 0);
  EXPECT_EQ(session.Combo().HistoryCount(), 1);
  EXPECT_THROW(Run({"undo"}), CommandError);
  EXPECT_THAT(frontEnd.calls, ElementsAre("pick 0", "undo", "undo"));
  Run({"env unset ROQNav_IG_ClearHistory"});
}
