// SPDX-License-Identifier: Apache-2.0
// Faults while combo headers are copied and bound, refresh their combo,
// clear the history, and are destroyed; and through a whole session.
#include "FaultSweep.h"
#include "ImpactTool.h"

#include "ScopedEnv.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCallbacks.h"
#include "ZEQCommandHeader.h"
#include "ZEQFrmEditor.h"
#include "ZEQFrmPLMComponent.h"
#include "ZEQFrmSelectionRoot.h"
#include "ZEQFrmWindow.h"
#include "ZEQPLMToolbarImpactAddin.h"
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"
#include "ZEQSysPreferenceRepository.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using zeq_test::ImpactTool;

namespace {

// Puts the combo header's operations through fault sweeps and checks that a failed one gives back
// what it took and, where it can be repeated, completes the second time. The scenarios derive from
// SessionBase, which holds the tool, its components and the remembered reference counts. Each test
// hands a factory to a sweep, which makes a new scenario for every run and calls Arrange, Act and
// Check in that order. The tables EditorCases and RefreshCases supply both the setup and the
// expected outcome. The tests also assert how many faults were injected, which pins down how often
// an operation allocates.
const char* const ClearText = "--- Click here to clear history ---";

/// A tool installed with a stored history and a few components, and the
/// reference counts of those components, to see that every reference a
/// faulty operation took was given back.
class SessionBase : public SweepScenario {
protected:
  explicit SessionBase(bool clearHistory)
      : env_("ROQNav_IG_ClearHistory", clearHistory ? "1" : nullptr) {}

  // Names and types are paired by position: Pump with Part, Valve with MimeType:none, Shaft with
  // Part. The combo lists them in the reverse of the stored order, so the expected lines have
  // "Shaft [Part]" above "Pump [Part]".
  void ArrangeTool() {
    // Valve's type names a mime type without an icon: it is left out.
    ImpactTool::StoreHistory("Pump/Valve/Shaft", "Part/MimeType:none/Part");
    tool_.parts.Add("bolt", "Bolt");
    tool_.parts.Add("nut", "Nut");
    tool_.parts.Add("engine", "Engine");
    tool_.parts.Add("sim", "Run", "Simulation");
    tool_.Install();
  }

  // Does nothing for a null window or one without an editor. WholeSession needs this when a failed
  // allocation leaves it without a window, and so does the "no editor" case of CloneAndBind.
  void Select(ZEQFrmWindow* window, std::vector<ZEQFrmPLMComponent*> components,
              std::vector<ZEQFrmPLMComponent*> contexts) {
    if (window && window->GetEditor())
      window->GetEditor()->Select(components, contexts);
  }

  // Call this after Select, as the last step of Arrange: references held by the selection itself
  // then belong to the baseline and are not taken for a leak.
  void RememberReferences() {
    for (const char* id : {"bolt", "nut", "engine", "sim"})
      references_[id] = tool_.parts.ExtraReferences(id);
  }

  // Compares for equality, so a reference released once too often fails just as one never given
  // back does.
  void ExpectReferencesAsRemembered() {
    for (const auto& entry : references_) {
      EXPECT_EQ(tool_.parts.ExtraReferences(entry.first), entry.second)
          << "references of " << entry.first;
    }
  }

  // Declared before tool_, so the variable is in place before the tool is constructed and is
  // restored only after the tool has been destroyed.
  zeq_test::ScopedEnv env_;
  ImpactTool tool_;
  std::map<std::string, long> references_;
};

// Clone and bind, for each kind of editor a copy can be made for.

struct EditorCase {
  const char* name;
  bool hasEditor;
  ZEQFrmEditor::TopElement top;
  bool withCSO;
  int subscriptions; // made by a complete binding
  bool selection;    // the extended selection obtained
};

// A complete binding makes 3 subscriptions with a selection and a CSO, 2 without the CSO, 1 for a
// plain top element and 0 when there is no path or no editor. The plain case has withCSO set, yet
// no CSO is expected on the copy, because Check asks for the selection as well.
const EditorCase EditorCases[] = {
    {"selection and CSO", true, ZEQFrmEditor::TopElement::Selection, true, 3, true},
    {"selection, no CSO", true, ZEQFrmEditor::TopElement::Selection, false, 2, true},
    {"plain top element", true, ZEQFrmEditor::TopElement::Plain, true, 1, false},
    {"empty path", true, ZEQFrmEditor::TopElement::None, true, 0, false},
    {"no editor", false, ZEQFrmEditor::TopElement::None, false, 0, false},
};

// Printed by its name: GoogleTest would print the bytes of the name's
// pointer, which change from build to build and so rename the tests.
void PrintTo(const EditorCase& editorCase, std::ostream* out) {
  *out << editorCase.name;
}

// Copies the prototype for one kind of editor. A fault must leave the subscriptions and the
// references of components and selection root as they were before Act; a complete run must bind
// what the EditorCase row says.
class CloneAndBind : public SessionBase {
public:
  explicit CloneAndBind(EditorCase editorCase) : SessionBase(true), case_(editorCase) {}

  void Arrange() override {
    ArrangeTool();
    ZEQFrmEditor* editor = case_.hasEditor ? ZEQFrmEditor::Make(case_.top, case_.withCSO) : nullptr;
    window_ = ZEQApplicationFrame::Instance().OpenWindow("W1", editor);
    // Gives back the reference obtained from Make. From here on the editor is reached through
    // window_ only.
    if (editor)
      editor->Release();
    // A fatal failure here makes the sweep return before Act, which is why Act can use window_
    // without a test.
    ASSERT_NE(window_, nullptr);
    Select(window_, {tool_.parts["bolt"]}, {tool_.parts["engine"]});
    RememberReferences();
    // Taken before the copy exists; after a fault the same call must give the same number.
    subscriptions_ = CountCallbacks(nullptr, nullptr);
    ZEQFrmEditor* bound = window_->GetEditor();
    root_ = bound ? bound->GetSelectionRoot() : nullptr;
    rootReferences_ = root_ ? root_->GetReferenceCount() : 0;
  }

  void Act() override {
    // The scope has to be alive while Clone runs, as it names the editor the copy is for. It ends
    // with Act, also when an exception unwinds it.
    ZEQCommandHeader::CopyScope scope(window_->GetEditor());
    // If Clone throws, the assignment never takes place and clone_ keeps its initial null, which
    // Check tests for.
    clone_ = static_cast<ZEQPLMToolbarImpactBottomToolbarHeader*>(ImpactTool::Prototype()->Clone());
  }

  void Check(long fault) override {
    if (fault != 0) {
      // Out of memory (null) or an exception (nothing returned): nothing of
      // the copy remains, neither subscriptions nor references.
      EXPECT_EQ(clone_, nullptr);
      EXPECT_EQ(CountCallbacks(nullptr, nullptr), subscriptions_);
      ExpectReferencesAsRemembered();
      if (root_) {
        EXPECT_EQ(root_->GetReferenceCount(), rootReferences_);
      }
      return;
    }
    ASSERT_NE(clone_, nullptr);
    EXPECT_EQ(CountCallbacks(clone_, nullptr), case_.subscriptions);
    EXPECT_EQ(clone_->BoundSelection() != nullptr, case_.selection);
    EXPECT_EQ(clone_->BoundCSO() != nullptr, case_.selection && case_.withCSO);
    // The window is bound whenever the path has a top element, even a plain one that gives no
    // selection. Only "empty path" and "no editor" expect no window.
    EXPECT_EQ(clone_->BoundWindow() == window_, case_.top != ZEQFrmEditor::TopElement::None);
  }

  // The sweep resets the frame before it destroys the scenario, so the copy is still held during
  // that reset. It is released here, ahead of the leak count.
  ~CloneAndBind() override {
    if (clone_)
      clone_->Release();
  }

private:
  EditorCase case_;
  ZEQFrmWindow* window_ = nullptr;
  ZEQFrmSelectionRoot* root_ = nullptr;
  unsigned long rootReferences_ = 0;
  int subscriptions_ = 0;
  ZEQPLMToolbarImpactBottomToolbarHeader* clone_ = nullptr;
};

class CloneTest : public ::testing::TestWithParam<EditorCase> {};

TEST_P(CloneTest, AllocationFailureGivesNullAndBindsNothing) {
  // Exactly 1 for every kind of editor: the run with k = 1 fails the copy's own memory, and the
  // run with k = 2 never reaches a second allocation. An allocation added to the binding would
  // change this number.
  EXPECT_EQ(SweepAllocationFailures(GetParam().name, Make<CloneAndBind>(GetParam())), 1);
}

TEST_P(CloneTest, ExceptionLeavesNoSubscriptionAndNoReference) {
  EXPECT_GT(SweepHostExceptions(GetParam().name, Make<CloneAndBind>(GetParam())), 0);
}

INSTANTIATE_TEST_SUITE_P(EditorKinds, CloneTest, ::testing::ValuesIn(EditorCases),
                         [](const auto& info) { return zeq_test::TestName(info.param.name); });

// A refresh that places the history, with selections of each shape.

struct RefreshCase {
  const char* name;
  bool clearHistory;
  std::vector<const char*> components; // null for a null entry
  std::vector<const char*> contexts;
  std::vector<std::string> lines; // after a complete refresh
};

// With the clear line on, the lines start with ClearText and " ". Then comes the selection, marked
// with "*": Bolt within Engine reads "*Engine(Bolt)", and three components read "*3 element(s)
// selected". The history follows. A single null entry shows "?" with the clear line on and no line
// of its own with it off.
const std::vector<RefreshCase>& RefreshCases() {
  // Built on the first call and kept until the program ends, so the reference that Refresh stores
  // in case_ stays valid.
  static const std::vector<RefreshCase> cases = {
      {"one component in a context",
       true,
       {"bolt"},
       {"engine"},
       {ClearText, " ", "*Engine(Bolt)", "Shaft [Part]", "Pump [Part]"}},
      {"one component, no clear line",
       false,
       {"bolt"},
       {"engine"},
       {"*Engine(Bolt)", "Shaft [Part]", "Pump [Part]"}},
      {"three components",
       true,
       {"bolt", "nut", "engine"},
       {},
       {ClearText, " ", "*3 element(s) selected", "Shaft [Part]", "Pump [Part]"}},
      {"rejected context",
       true,
       {"bolt"},
       {"sim"},
       {ClearText, " ", "*Ready for selection", "Shaft [Part]", "Pump [Part]"}},
      {"single null entry",
       true,
       {nullptr},
       {},
       {ClearText, " ", "?", "Shaft [Part]", "Pump [Part]"}},
      {"single null entry, no clear line", false, {nullptr}, {}, {"Shaft [Part]", "Pump [Part]"}},
  };
  return cases;
}

class Refresh : public SessionBase {
public:
  explicit Refresh(std::size_t index)
      : SessionBase(RefreshCases()[index].clearHistory), case_(RefreshCases()[index]) {}

  void Arrange() override {
    ArrangeTool();
    window_ = ImpactTool::Open("W1");
    ASSERT_NE(window_, nullptr);
    copy_ = ImpactTool::CopyFor(window_);
    ASSERT_NE(copy_, nullptr);
    Select(window_, Parts(case_.components), Parts(case_.contexts));
    // Has to follow Open and Select: a complete refresh leaves this flag at 1, so one started by
    // either of them would undo the setting.
    ImpactTool::SetFlag("LoadingStatus", 0); // the refresh places the history
    RememberReferences();
  }

  void Act() override { copy_->RefreshCombo(); }

  void Check(long fault) override {
    if (fault != 0) {
      // Compared before the repeated refresh, so that a difference can only come from the one that
      // failed.
      ExpectReferencesAsRemembered();
      // The history flag is still 0, so a refresh rebuilds everything.
      copy_->RefreshCombo();
    }
    // Reached with and without a fault: the repeated refresh must produce the same lines as an
    // undisturbed one.
    EXPECT_THAT(ImpactTool::Lines(), ElementsAreArray(case_.lines));
    EXPECT_EQ(ImpactTool::Flag("LoadingStatus"), 1);
    ExpectReferencesAsRemembered();
  }

private:
  std::vector<ZEQFrmPLMComponent*> Parts(const std::vector<const char*>& ids) {
    std::vector<ZEQFrmPLMComponent*> parts;
    for (const char* id : ids)
      parts.push_back(id ? tool_.parts[id] : nullptr);
    return parts;
  }

  const RefreshCase& case_;
  ZEQFrmWindow* window_ = nullptr;
  ZEQPLMToolbarImpactBottomToolbarHeader* copy_ = nullptr;
};

class RefreshTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RefreshTest, AllocatesNoHostObject) {
  // 0 means that the run with k = 1 already met no allocation. That run still goes through
  // Check(0), so the complete refresh is verified here too.
  EXPECT_EQ(SweepAllocationFailures(RefreshCases()[GetParam()].name, Make<Refresh>(GetParam())), 0);
}

TEST_P(RefreshTest, ExceptionReleasesTheSelectionAndTheNextRefreshRebuilds) {
  EXPECT_GT(SweepHostExceptions(RefreshCases()[GetParam()].name, Make<Refresh>(GetParam())), 0);
}

// Range leaves out its end, so the six rows give the indices 0 to 5, and a row added to the table
// is tested without a change here.
INSTANTIATE_TEST_SUITE_P(Selections, RefreshTest,
                         ::testing::Range<std::size_t>(0, RefreshCases().size()),
                         [](const auto& info) {
                           return zeq_test::TestName(RefreshCases()[info.param].name);
                         });

// Picking the clear-history line.

class ClearHistory : public SessionBase {
public:
  ClearHistory() : SessionBase(true) {}

  void Arrange() override {
    ArrangeTool();
    window_ = ImpactTool::Open("W1");
    ASSERT_NE(window_, nullptr);
    copy_ = ImpactTool::CopyFor(window_);
    ASSERT_NE(copy_, nullptr);
    Select(window_, {tool_.parts["bolt"]}, {});
    RememberReferences();
  }

  // Index 0 is the clear line only because the constructor turns it on; otherwise the first line
  // would be the selection.
  void Act() override { copy_->ComboSelected(0); }

  void Check(long fault) override {
    if (fault != 0) {
      ExpectReferencesAsRemembered();
      copy_->ComboSelected(0); // picked again, it completes
    }
    for (const char* key : {"MRUName", "MRUNameTYPE", "NoHostUUID", "MultiSelectionContextUUID"})
      EXPECT_EQ(ImpactTool::Stored(key), "") << key;
    // "Shaft [Part]" and "Pump [Part]" are gone, while the current selection stays. Bolt was
    // selected without a context, hence "*Bolt" with no parentheses.
    EXPECT_THAT(ImpactTool::Lines(), ElementsAre(ClearText, " ", "*Bolt"));
    ExpectReferencesAsRemembered();
  }

private:
  ZEQFrmWindow* window_ = nullptr;
  ZEQPLMToolbarImpactBottomToolbarHeader* copy_ = nullptr;
};

TEST(ClearHistorySweep, AllocatesNoHostObject) {
  EXPECT_EQ(SweepAllocationFailures("ComboSelected", Make<ClearHistory>()), 0);
}

TEST(ClearHistorySweep, ExceptionReleasesTheSelectionAndAPickCompletes) {
  EXPECT_GT(SweepHostExceptions("ComboSelected", Make<ClearHistory>()), 0);
}

// The host destroying everything. Destructors cannot let an exception out,
// so only allocations are swept here.

class Destruction : public SessionBase {
public:
  Destruction() : SessionBase(true) {}

  void Arrange() override {
    ArrangeTool();
    ZEQFrmWindow* first = ImpactTool::Open("W1");
    ZEQFrmWindow* second = ImpactTool::Open("W2", ZEQFrmEditor::TopElement::Selection, false);
    ASSERT_TRUE(first && second);
    Select(first, {tool_.parts["bolt"]}, {tool_.parts["engine"]});
    Select(second, {tool_.parts["nut"]}, {});
    // Without a pending change at this point, the zero that Check expects after the shutdown would
    // prove nothing about saving.
    ASSERT_GT(ImpactTool::Repository()->PendingChanges(), 0u);
  }

  void Act() override { ZEQApplicationFrame::Instance().Shutdown(); }

  void Check(long) override {
    EXPECT_EQ(ImpactTool::Repository()->PendingChanges(), 0u) << "the repository was not saved";
    EXPECT_TRUE(ZEQCommandHeader::OwnedHeaders().empty());
    EXPECT_EQ(CountCallbacks(nullptr, nullptr), 0);
    // Zero instead of a remembered count: the shutdown ends the selections too, so their
    // references must be gone as well. "sim" is left out because it was never selected.
    for (const char* id : {"bolt", "nut", "engine"})
      EXPECT_EQ(tool_.parts.ExtraReferences(id), 0) << id;
  }
};

TEST(DestructionSweep, AllocatesNothingAndReleasesEverything) {
  EXPECT_EQ(SweepAllocationFailures("destruction", Make<Destruction>()), 0);
}

// A whole session, host allocations included: windows, editors, copies.

class WholeSession : public SessionBase {
public:
  WholeSession() : SessionBase(true) {}

  // Leaves out Install, unlike ArrangeTool, so that Act performs it with the fault armed and its
  // allocations are swept too.
  void Arrange() override {
    ImpactTool::StoreHistory("Pump/Valve/Shaft", "Part/MimeType:none/Part");
    tool_.parts.Add("bolt", "Bolt");
    tool_.parts.Add("engine", "Engine");
  }

  void Act() override {
    ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
    tool_.Install();
    ZEQFrmWindow* first = ImpactTool::Open("W1");
    Select(first, {tool_.parts["bolt"]}, {tool_.parts["engine"]});
    ZEQFrmWindow* second = ImpactTool::Open("W2");
    Select(second, {tool_.parts["bolt"]}, {});
    // Any step before this one may have failed for lack of memory, so the copy and the second
    // window are tested for null and the session carries on with what it has.
    if (ZEQPLMToolbarImpactBottomToolbarHeader* copy = ImpactTool::CopyFor(first))
      copy->ComboSelected(0);
    if (second)
      frame.CloseWindow(second);
    lines_ = ImpactTool::Lines();
  }

  void Check(long fault) override {
    // A fault may leave the combo with fewer lines, so the two leading ones are checked only if
    // they are there.
    if (lines_.size() >= 2) {
      EXPECT_EQ(lines_[0], ClearText);
      EXPECT_EQ(lines_[1], " ");
    }
    if (fault == 0) {
      // W2's deletion refreshes without a selection; its successor W1 is
      // then activated and refreshes with its own.
      EXPECT_THAT(lines_, ElementsAre(ClearText, " ", "*Engine(Bolt)"));
    }
    // An upper bound, since the references still held depend on which step the fault hit. Real
    // leaks show up later, when the sweep counts what survived the host's reset.
    for (const char* id : {"bolt", "engine"})
      EXPECT_LE(tool_.parts.ExtraReferences(id), 2) << id;
  }

private:
  std::vector<std::string> lines_;
};

TEST(WholeSessionSweep, AnyAllocationFailingLeavesAUsableComboAndNoLeak) {
  EXPECT_GT(SweepAllocationFailures("whole session", Make<WholeSession>()), 0);
}

} // namespace
