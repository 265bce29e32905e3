// SPDX-License-Identifier: Apache-2.0
// The combo refresh: summary line, clear-history lines, history lines and
// the two shared flags.
#include "ModuleTest.h"

#include "CallRecorder.h"
#include "ZEQFrmLayout.h"
#include "ZEQMsgCatalog.h"
#include "ZEQResult.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Adds a common starting state to the module fixture. Tests that need another order of steps, such
// as a selection made before the window opens, skip StartWithHistory and set up the host
// themselves.
class UpdateComboTest : public ModuleTest {
protected:
  /// A tool with history Pump, Valve, Shaft and one window "W".
  ZEQFrmWindow* StartWithHistory(bool clearHistory) {
    // The clear-history lines depend on the variable being set, not on its text: an empty value
    // already shows them, nullptr does not.
    env_ = std::make_unique<zeq_test::ScopedEnv>("ROQNav_IG_ClearHistory",
                                                 clearHistory ? "" : nullptr);
    // Environment and history must be in place before the window opens, since that runs the first
    // refresh, which reads both.
    StoreHistory("Pump/Valve/Shaft", "Part/Part/Part");
    StartTool();
    parts_.Add("bolt", "Bolt");
    parts_.Add("engine", "Engine");
    parts_.Add("nut", "Nut");
    parts_.Add("unnamed", "");
    parts_.Add("noalias", "Hidden", "Part", false);
    parts_.Add("sim", "Run", "Simulation");
    return Open("W");
  }

  // A member, not a local, so that the variable keeps its setting after StartWithHistory returns.
  // Members are destroyed after TearDown, so it holds until then.
  std::unique_ptr<zeq_test::ScopedEnv> env_;
};

} // namespace

TEST_F(UpdateComboTest, FirstRefreshWithoutClearHistoryLine) {
  StartWithHistory(false);
  EXPECT_THAT(Lines(),
              ElementsAre("*Ready for selection", "Shaft [Part]", "Valve [Part]", "Pump [Part]"));
  // PromptStatus 1 records that a summary line is present, which the next refresh has to replace.
  // LoadingStatus 1 records that the history step has run, so later refreshes leave the history
  // alone.
  EXPECT_EQ(Flag("PromptStatus"), 1);
  EXPECT_EQ(Flag("LoadingStatus"), 1);
  EXPECT_EQ(Combo()->GetDropDownTextWidth(), 50);
}

TEST_F(UpdateComboTest, FirstRefreshWithClearHistoryLine) {
  StartWithHistory(true);
  EXPECT_THAT(Lines(),
              ElementsAre("--- Click here to clear history ---", " ", "*Ready for selection",
                          "Shaft [Part]", "Valve [Part]", "Pump [Part]"));
  EXPECT_EQ(Flag("PromptStatus"), 1);
  EXPECT_EQ(Flag("LoadingStatus"), 1);
}

TEST_F(UpdateComboTest, LaterRefreshesRenewOnlyTheSummary) {
  ZEQFrmWindow* w = StartWithHistory(false);
  zeq_test::CallRecorder calls;
  Select(w, {parts_["bolt"]});
  EXPECT_THAT(Lines(), ElementsAre("*Bolt", "Shaft [Part]", "Valve [Part]", "Pump [Part]"));
  // The loop below would also pass with no reads at all, so this first makes sure that the refresh
  // did turn to the repository.
  EXPECT_EQ(calls.Count("GetPreferenceRepository") > 0, true);
  for (const auto& args : calls.ArgumentsOf("ReadPreference"))
    EXPECT_TRUE(args[0] == "LoadingStatus" || args[0] == "PromptStatus") << args[0];

  StoreHistory("Other", "Part"); // not read again while LoadingStatus is 1
  Select(w, {parts_["nut"]}, {parts_["engine"]});
  EXPECT_THAT(Lines(), ElementsAre("*Engine(Nut)", "Shaft [Part]", "Valve [Part]", "Pump [Part]"));
}

TEST_F(UpdateComboTest, SummaryForms) {
  // One component in a context gives "Engine(Bolt)". If one of the two names is missing, the other
  // stands alone; an unnamed component without context falls back to the count. With several
  // components the count includes null entries, so bolt and null give 2, but one rejected
  // component brings back the ready text.
  const struct {
    const char* name;
    std::vector<const char*> components;
    std::vector<const char*> contexts;
    const char* summary;
  } cases[] = {
      {"several components", {"bolt", "nut", "engine"}, {}, "3 element(s) selected"},
      {"component in a context", {"bolt"}, {"engine"}, "Engine(Bolt)"},
      {"component alone", {"bolt"}, {}, "Bolt"},
      {"unnamed component in a context", {"unnamed"}, {"engine"}, "Engine"},
      {"unnamed component alone", {"unnamed"}, {}, "1 element(s) selected"},
      {"unnamed context", {"bolt"}, {"unnamed"}, "Bolt"},
      {"context without alias", {"bolt"}, {"noalias"}, "Bolt"},
      {"component without alias", {"noalias"}, {"engine"}, "Ready for selection"},
      {"rejected component", {"bolt", "sim"}, {}, "Ready for selection"},
      {"rejected context", {"bolt"}, {"sim"}, "Ready for selection"},
      {"null context entry", {"bolt"}, {nullptr}, "Bolt"},
      {"null entries among several", {"bolt", nullptr}, {}, "2 element(s) selected"},
      {"nothing", {}, {}, "Ready for selection"},
  };
  // All cases run in one window, so each summary must also replace the one before it without
  // touching the history lines.
  ZEQFrmWindow* w = StartWithHistory(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZEQFrmPLMComponent*> components, contexts;
    for (const char* id : c.components)
      components.push_back(id ? parts_[id] : nullptr);
    for (const char* id : c.contexts)
      contexts.push_back(id ? parts_[id] : nullptr);
    Select(w, components, contexts);
    EXPECT_THAT(Lines(), ElementsAre(std::string("*") + c.summary, "Shaft [Part]", "Valve [Part]",
                                     "Pump [Part]"));
    EXPECT_EQ(Flag("PromptStatus"), 1);
    // After the refresh only the editor's selection holds references.
    for (const char* id : {"bolt", "nut", "engine", "unnamed", "noalias", "sim"}) {
      // The expected count comes from the case itself, once for each place a part takes in either
      // list. For bolt in engine, both have 1 and the other parts 0.
      long held = 0;
      for (auto* list : {&components, &contexts})
        for (ZEQFrmPLMComponent* p : *list)
          held += p == parts_[id];
      EXPECT_EQ(parts_.ExtraReferences(id), held) << id;
    }
  }
}

TEST_F(UpdateComboTest, NullSingleComponentProducesNoSummary) {
  ZEQFrmWindow* w = StartWithHistory(false);
  // A lone null entry is not the same as an empty selection: it gives no summary at all, while an
  // empty one gives the ready text.
  Select(w, {nullptr});
  EXPECT_THAT(Lines(), ElementsAre("Shaft [Part]", "Valve [Part]", "Pump [Part]"));
  EXPECT_EQ(Flag("PromptStatus"), 0);
  // The next summary is inserted again; nothing is removed first.
  Select(w, {parts_["bolt"]});
  EXPECT_THAT(Lines(), ElementsAre("*Bolt", "Shaft [Part]", "Valve [Part]", "Pump [Part]"));
}

TEST_F(UpdateComboTest, APromptFlagTheRepositoryRefusedCostsTheTopHistoryLine) {
  // The flag is written, never read back: when the repository refuses the 0
  // of a refresh without summary, the next refresh still finds 1 and removes
  // line 0, by then the newest history entry.
  ZEQFrmWindow* w = StartWithHistory(false);
  // Only writes are refused; the 1 stored by the first refresh can still be read.
  ZEQSysPreferenceRepository::SetRefusals(false, true);
  Select(w, {nullptr});
  EXPECT_EQ(Flag("PromptStatus"), 1);
  Select(w, {parts_["bolt"]});
  EXPECT_THAT(Lines(), ElementsAre("*Bolt", "Valve [Part]", "Pump [Part]"));
}

TEST_F(UpdateComboTest, NoSummaryKeepsAQuestionMarkOnTheSummaryLine) {
  ZEQFrmWindow* w = StartWithHistory(true);
  Select(w, {nullptr});
  // The previous summary becomes "?"; the line stays the selected one.
  EXPECT_THAT(Lines(), ElementsAre("--- Click here to clear history ---", " ", "*?", "Shaft [Part]",
                                   "Valve [Part]", "Pump [Part]"));
  EXPECT_EQ(Flag("PromptStatus"), 0);
}

TEST_F(UpdateComboTest, FirstRefreshWithoutSummaryStillKeepsTheSummaryLine) {
  // The first refresh after a reset finds the combo empty and forms no
  // summary: the history must not take line 2, or the next summary would
  // overwrite its first entry.
  zeq_test::ScopedEnv clearHistory("ROQNav_IG_ClearHistory", "1");
  StoreHistory("Pump/Valve/Shaft", "Part/Part/Part");
  StartTool();
  ZEQFrmEditor* editor = ZEQFrmEditor::Make(ZEQFrmEditor::TopElement::Selection, true);
  // The editor is made by hand, not through Open, so that the null selection is in place before
  // the window opens and the first refresh runs.
  editor->GetSelectionRoot()->SetSelection({nullptr}, {});
  ZEQFrmWindow* w = ZEQApplicationFrame::Instance().OpenWindow("W", editor);
  editor->Release();
  EXPECT_THAT(Lines(), ElementsAre("--- Click here to clear history ---", " ", "?", "Shaft [Part]",
                                   "Valve [Part]", "Pump [Part]"));
  parts_.Add("bolt", "Bolt");
  Select(w, {parts_["bolt"]});
  EXPECT_THAT(Lines(), ElementsAre("--- Click here to clear history ---", " ", "*Bolt",
                                   "Shaft [Part]", "Valve [Part]", "Pump [Part]"));
}

TEST_F(UpdateComboTest, ResultIsTheFailedQueryOnlyForANullComponentInAnAliaslessContext) {
  ZEQFrmWindow* w = StartWithHistory(false);
  ZEQPLMToolbarImpactBottomToolbarHeader* copy = CopyFor(w);
  // The selection is set on the root and UpdateCombo is called directly, because Select returns
  // nothing and the result is what is tested here.
  w->GetEditor()->GetSelectionRoot()->SetSelection({nullptr}, {parts_["noalias"]});
  EXPECT_EQ(copy->UpdateCombo(0), E_NOINTERFACE);
  w->GetEditor()->GetSelectionRoot()->SetSelection({nullptr}, {parts_["engine"]});
  EXPECT_EQ(copy->UpdateCombo(0), 0);
  // The same context with a component that is not null gives 0, so the missing alias on the
  // context is not enough for the error.
  w->GetEditor()->GetSelectionRoot()->SetSelection({parts_["noalias"]}, {parts_["noalias"]});
  EXPECT_EQ(copy->UpdateCombo(0), 0);

  // When the history step runs, its result is returned instead.
  int zero = 0;
  // Setting the flag back to 0 makes the history step run again. Its 0 then replaces the
  // E_NOINTERFACE that the same selection gave above.
  Repository()->WritePreference("LoadingStatus", &zero, 1);
  w->GetEditor()->GetSelectionRoot()->SetSelection({nullptr}, {parts_["noalias"]});
  EXPECT_EQ(copy->UpdateCombo(0), 0);
}

TEST_F(UpdateComboTest, IgnoringTheSelectionDoesNotAskForIt) {
  ZEQFrmWindow* w = StartWithHistory(false);
  w->GetEditor()->GetSelectionRoot()->SetSelection({parts_["bolt"]}, {});
  zeq_test::CallRecorder calls;
  // The argument 1 tells UpdateCombo to leave the selection aside. Bolt is selected, yet the
  // summary must be the ready text.
  CopyFor(w)->UpdateCombo(1);
  EXPECT_EQ(calls.Count("GetSelection"), 0);
  EXPECT_EQ(Lines().front(), "*Ready for selection");
}

TEST_F(UpdateComboTest, WithoutComboNothingIsReadOrWritten) {
  StartTool();
  // Switched off before the refresh under test. A missing combo counts as success, and the flags
  // must stay untouched so that they do not claim lines that were never added.
  ZEQApplicationFrame::Instance().SetCombosAvailable(false);
  zeq_test::CallRecorder calls;
  EXPECT_EQ(Prototype()->UpdateCombo(0), 0);
  EXPECT_EQ(calls.Count("ReadPreference"), 0);
  EXPECT_EQ(calls.Count("WritePreference"), 0);
}

TEST_F(UpdateComboTest, HistoryIconsByType) {
  zeq_test::ScopedEnv noClear("ROQNav_IG_ClearHistory", nullptr);
  ZEQStaticIcons::Add("MimeType:pdf");
  // Five names but three types, paired by position: Valve and Shaft have none. Sheet has the type
  // "MimeType:xls", for which no icon was added, so it is left out of the combo.
  StoreHistory("Doc/Sheet/Pump/Valve/Shaft", "MimeType:pdf/MimeType:xls/Unknown");
  StartTool();
  Prototype()->RefreshCombo();
  // Entries past the end of the types come first, with an empty icon name;
  // a "MimeType:" type needs a known icon, any other type is shown as is.
  EXPECT_THAT(Lines(), ElementsAre("*Ready for selection", "Shaft []", "Valve []", "Pump [Unknown]",
                                   "Doc [MimeType:pdf]"));
}

TEST_F(UpdateComboTest, EmptyHistoryStillSetsLoadingStatus) {
  zeq_test::ScopedEnv noClear("ROQNav_IG_ClearHistory", nullptr);
  StartTool();
  Prototype()->RefreshCombo();
  EXPECT_THAT(Lines(), ElementsAre("*Ready for selection"));
  // The flag says that the history step was done, not that it found entries; otherwise an empty
  // history would be read again at each refresh.
  EXPECT_EQ(Flag("LoadingStatus"), 1);
}

TEST_F(UpdateComboTest, UnreadableFlagsRebuildTheComboEveryTime) {
  zeq_test::ScopedEnv noClear("ROQNav_IG_ClearHistory", nullptr);
  StoreHistory("Pump", "Part");
  StartTool();
  ZEQSysPreferenceRepository::SetRefusals(false, true); // writes refused: flags stay 0
  Prototype()->RefreshCombo();
  Prototype()->RefreshCombo();
  // Each line appears once after two full builds, so a rebuild has to empty the combo before it
  // fills it.
  EXPECT_THAT(Lines(), ElementsAre("*Ready for selection", "Pump [Part]"));
}

TEST_F(UpdateComboTest, CatalogMessagesReplaceTheDefaults) {
  ZEQMsgCatalog::SetMessage("ZEQPLMToolbarImpactHeader",
                            "ZEQPLMToolbarImpactHeader.ClearHistory.StartMsg",
                            ZEQUnicodeString("-- Effacer l'historique --"));
  // The "%s%n" must come out unchanged, so a catalog text may not be used as a format string.
  ZEQMsgCatalog::SetMessage("ZEQPLMToolbarImpactHeader",
                            "ZEQPLMToolbarImpactHeader.ReadyForSelection.StartMsg",
                            ZEQUnicodeString("Pr\xC3\xAAt %s%n"));
  // The catalog supplies only what follows the number, including the leading blank: 2 and this
  // text form the summary for two parts.
  ZEQMsgCatalog::SetMessage("ZEQPLMToolbarImpactHeader",
                            "ZEQPLMToolbarImpactHeader.MultiSelection.StartMsg",
                            ZEQUnicodeString(" \xC3\xA9l\xC3\xA9ment(s)"));
  ZEQFrmWindow* w = StartWithHistory(true);
  EXPECT_EQ(Lines()[0], "-- Effacer l'historique --");
  EXPECT_EQ(Lines()[2], "*Pr\xC3\xAAt %s%n");
  Select(w, {parts_["bolt"], parts_["nut"]});
  EXPECT_EQ(Lines()[2], "*2 \xC3\xA9l\xC3\xA9ment(s)");
  // A lone unnamed part uses the same message with the count 1.
  Select(w, {parts_["unnamed"]});
  EXPECT_EQ(Lines()[2], "*1 \xC3\xA9l\xC3\xA9ment(s)");
}
