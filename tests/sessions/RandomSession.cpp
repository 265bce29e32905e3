// SPDX-License-Identifier: Apache-2.0
#include "RandomSession.h"

#include "HostReset.h"
#include "SummaryLineIndex.h"
#include "ZEQAfrComboWrapper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCommandHeader.h"
#include "ZEQFrmAdpType.h"
#include "ZEQFrmEditor.h"
#include "ZEQFrmPLMComponent.h"
#include "ZEQFrmWindow.h"
#include "ZEQPLMToolbarImpactAddin.h"
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"
#include "ZEQStaticIcons.h"
#include "ZEQSysPreferenceRepository.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace zeq_test {

namespace {

// Drives a simulated host through random steps and compares it after each of them with a model
// kept alongside. The constructor resets the host, fills the component pool and installs the tool;
// Step draws one action, carries it out on host and model, and runs the checks; Finish tears down
// and looks for leaks. The checks compute the expected history lines from the stored preference
// text with their own splitting code. CheckCombo compares with what it saw last and then stores
// the new state, so it has to run after every step.
const char* const ClearText = "--- Click here to clear history ---";

// Modeler names the filter rejects, names close to them that it accepts,
// and null for a component without a type.
const char* const ModelerNames[] = {
    "Part",
    "Simulation",
    "SIMULATIONS",
    "simulation",
    "Simulations",
    "x Simulation Folder y",
    "Simulation Activity",
    "ROQDEC",
    "ROQDECPart",
    "PartROQDEC",
    "OPHFLD_FOLDER_ROOT",
    "OPHFLD_FOLDER_REF",
    "OPHCLG_LIBRARY",
    "OPHCLG_CLASSES",
    "",
    nullptr,
};

// "MimeType:none" gets no icon from the constructor, while "MimeType:pdf" does, so both outcomes
// of the icon test in HistoryLinesOfStoredValue are reached. RandomHistoryValue draws an index
// below 5, so a change to this table needs a change there.
const char* const HistoryTypes[] = {"Part", "MimeType:pdf", "MimeType:none", "Doc Type", ""};

// Splits at '/' and drops empty pieces: "/a//b/" gives "a" and "b". Names and types are paired by
// position after this, so an empty type shifts the later ones: types "Part//Doc Type" give the
// second name "Doc Type".
std::vector<std::u16string> Pieces(const std::u16string& value) {
  std::vector<std::u16string> pieces;
  std::u16string piece;
  for (char16_t c : value) {
    if (c != u'/') {
      piece += c;
      continue;
    }
    if (!piece.empty())
      pieces.push_back(piece);
    piece.clear();
  }
  if (!piece.empty())
    pieces.push_back(piece);
  return pieces;
}

// A key that is missing, or that holds something other than text, counts as no history and is not
// reported as a failure.
std::u16string StoredText(ZEQSysPreferenceRepository* repository, const char* key) {
  const ZEQPreferenceValue* value = repository->Find(key);
  return value && value->kind == ZEQPreferenceValue::Text ? value->text.Units() : u"";
}

// Expected text goes through the same conversion as the combo's lines in CheckCombo, so odd
// characters come out alike on both sides of the comparison.
std::string Narrow(const std::u16string& units) {
  return ZEQUnicodeString(units).ConvertToChar();
}

} // namespace

// The result is never empty, which RandomName relies on: Below(0) returns 0, and that would index
// an empty vector.
std::vector<std::string> OutsideTextLines() {
  std::vector<std::string> lines;
  std::ifstream file(ZEQ_OUTSIDE_TEXT_FILE, std::ios::binary);
  for (std::string line; std::getline(file, line);)
    if (!line.empty())
      lines.push_back(line);
  // Reached both when the file cannot be opened and when it holds nothing but empty lines.
  if (lines.empty())
    lines = {"\xC3\x28", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF", "\xE2\x82"};
  return lines;
}

// The choices are kept by reference and must outlive the session; the outside text is copied.
RandomSession::RandomSession(SessionChoices& choices, const std::vector<std::string>& outsideText)
    : choices_(choices), outsideText_(outsideText) {
  ResetHost();
  // Started after the host reset and before the session makes its own objects, so that only those
  // count as new.
  leaks_ = std::make_unique<LeakCheck>();
  clearHistory_ = choices_.Chance(50);
  // Only the variable's presence counts, an empty value included.
  env_ = std::make_unique<ScopedEnv>("ROQNav_IG_ClearHistory",
                                     clearHistory_ ? (choices_.Chance(50) ? "1" : "") : nullptr);
  // Fetched once and used even while the repository is set unavailable, so the checks can still
  // read what is stored.
  repository_ = ImpactTool::Repository();
  ZEQStaticIcons::Add("Part");
  ZEQStaticIcons::Add("MimeType:pdf");
  if (choices_.Chance(70))
    WriteHistory();
  tool_ = std::make_unique<ImpactTool>();
  int poolSize = 4 + static_cast<int>(choices_.Below(10));
  for (int i = 0; i < poolSize; ++i) {
    const char* modelerName =
        ModelerNames[choices_.Below(sizeof ModelerNames / sizeof ModelerNames[0])];
    // The pool holds plain pointers and takes no references; CheckReferences allows one reference
    // per component for its maker.
    pool_.push_back(
        tool_->parts.Add("c" + std::to_string(i), RandomName(), modelerName, !choices_.Chance(10)));
  }
  tool_->Install();
  log_.push_back(std::string("start: clear-history line ") + (clearHistory_ ? "on" : "off") + ", " +
                 std::to_string(poolSize) + " components");
  // Gives the first step a state to compare with. No combo was seen before, so any combo counts as
  // new here. A failure found now makes the first Step return false.
  Check();
}

// Finish clears tool_, so a null tool_ marks a session already ended. A session whose Step failed
// is torn down here.
RandomSession::~RandomSession() {
  if (tool_)
    Finish();
}

bool RandomSession::Step() {
  ++steps_;
  // Has to be read before the action: CheckCombo recognises a refresh by this value being 0 and
  // the stored one being 1 afterwards.
  loadingBefore_ = StoredLoadingStatus();
  // The bounds are cumulative percentages: 12 of 100 draws open a window, the next 10 activate
  // one, and the last 4 toggle the frame. A used-up ByteChoices gives 0 for each draw, so the
  // session then opens windows up to the cap and from there closes and opens in turn.
  unsigned pick = choices_.Below(100);
  if (pick < 12)
    OpenWindow();
  else if (pick < 22)
    ActivateWindow();
  else if (pick < 29)
    CloseWindow();
  else if (pick < 51)
    SelectSome();
  else if (pick < 63)
    Refresh();
  else if (pick < 75)
    PickLine();
  else if (pick < 83)
    ChangeRepository();
  else if (pick < 93)
    WriteHistory();
  else if (pick < 96)
    Reinstall();
  else
    ToggleFrame();
  Check();
  return failures_.empty();
}

// The plain pointers are dropped first, then the tool and the frame let go of what they own, and
// only then are the leaks counted; counted sooner, objects still in use would show up as leaks.
// Step must not be called afterwards, as it needs the tool and a filled pool.
bool RandomSession::Finish() {
  windows_.clear();
  pool_.clear();
  tool_.reset();
  ZEQApplicationFrame::Instance().Reset();
  if (leaks_->NewLiveObjects() != 0)
    Fail("objects left alive after the session: " + std::to_string(leaks_->NewLiveObjects()));
  if (leaks_->NewReferences() != 0)
    Fail("references never released: " + std::to_string(leaks_->NewReferences()));
  // Comes after both counts, so the reset cannot clear away a leftover before it is reported.
  ResetHost();
  env_.reset();
  return failures_.empty();
}

std::string RandomSession::Report() const {
  std::ostringstream out;
  for (const std::string& failure : failures_)
    out << "  " << failure << "\n";
  out << "after step " << steps_ << "; the last steps:\n";
  // With 30 entries this starts at 5 and prints the last 25; with fewer than 25 the unsigned
  // subtraction would wrap, hence the test. Steps that find nothing to act on may log nothing, so
  // entries and steps need not match in number.
  std::size_t from = log_.size() > 25 ? log_.size() - 25 : 0;
  for (std::size_t i = from; i < log_.size(); ++i)
    out << "  " << log_[i] << "\n";
  return out.str();
}

// Steps.

void RandomSession::OpenWindow() {
  // At five open windows a draw to open closes one instead, which bounds the session's size.
  if (windows_.size() >= 5)
    return CloseWindow();
  std::string name = "W" + std::to_string(++windowCounter_);
  // Repeating an entry sets its weight: four draws in six give a selection on top, one a plain
  // element and one none.
  static const ZEQFrmEditor::TopElement tops[] = {
      ZEQFrmEditor::TopElement::Selection, ZEQFrmEditor::TopElement::Selection,
      ZEQFrmEditor::TopElement::Selection, ZEQFrmEditor::TopElement::Selection,
      ZEQFrmEditor::TopElement::Plain,     ZEQFrmEditor::TopElement::None};
  ZEQFrmEditor::TopElement top = tops[choices_.Below(6)];
  bool withCSO = !choices_.Chance(15);
  bool withEditor = !choices_.Chance(5);
  ZEQFrmEditor* editor = withEditor ? ZEQFrmEditor::Make(top, withCSO) : nullptr;
  ZEQFrmWindow* window = ZEQApplicationFrame::Instance().OpenWindow(name, editor);
  // The session keeps no reference to the editor; later steps reach it through the window's
  // GetEditor.
  if (editor)
    editor->Release();
  log_.push_back("open " + name + (withEditor ? "" : " without editor") +
                 (top == ZEQFrmEditor::TopElement::Plain  ? ", plain path"
                  : top == ZEQFrmEditor::TopElement::None ? ", empty path"
                                                          : "") +
                 (withCSO ? "" : ", no CSO"));
  if (window)
    windows_.push_back({window, {}});
}

void RandomSession::ActivateWindow() {
  ZEQFrmWindow* window = RandomWindow();
  if (!window)
    return OpenWindow();
  log_.push_back("activate " + window->GetName());
  ZEQApplicationFrame::Instance().ActivateWindow(window);
}

void RandomSession::CloseWindow() {
  ZEQFrmWindow* window = RandomWindow();
  if (!window)
    return;
  log_.push_back("close " + window->GetName());
  // The model forgets the window together with its selection, so CheckReferences then expects the
  // references of that selection to be gone.
  windows_.erase(std::find_if(windows_.begin(), windows_.end(),
                              [&](const Window& w) { return w.window == window; }));
  ZEQApplicationFrame::Instance().CloseWindow(window);
}

void RandomSession::SelectSome() {
  ZEQFrmWindow* window = RandomWindow();
  if (!window || !window->GetEditor())
    return;
  unsigned components = choices_.Chance(5) ? choices_.Below(40) : choices_.Below(4);
  unsigned contexts = choices_.Below(3);
  std::vector<ZEQFrmPLMComponent*> chosen[2];
  // The first draws go to the component list and the rest to the contexts: with 2 and 1, entries 0
  // and 1 land in chosen[0] and entry 2 in chosen[1].
  for (unsigned i = 0; i < components + contexts; ++i)
    chosen[i < components ? 0 : 1].push_back(RandomEntry());
  log_.push_back("select " + std::to_string(components) + " component(s), " +
                 std::to_string(contexts) + " context(s) in " + window->GetName());
  // Without a selection root nothing is selected and the model stays as it was, although the log
  // already names the attempt.
  if (!window->GetEditor()->GetSelectionRoot())
    return;
  Window& entry = *std::find_if(windows_.begin(), windows_.end(),
                                [&](const Window& w) { return w.window == window; });
  // A selection replaces the one before it. An entry drawn twice, or drawn for both lists, is
  // recorded twice, since one reference is expected per occurrence; null entries are passed to the
  // editor but hold nothing.
  entry.selected.clear();
  for (const auto& list : chosen)
    for (ZEQFrmPLMComponent* c : list)
      if (c)
        entry.selected.push_back(c);
  window->GetEditor()->Select(chosen[0], chosen[1]);
}

void RandomSession::Refresh() {
  // The prototype is also used when no window is open, because RandomWindow then returns null.
  ZEQFrmWindow* window = choices_.Chance(80) ? RandomWindow() : nullptr;
  ZEQPLMToolbarImpactBottomToolbarHeader* header =
      window ? ImpactTool::CopyFor(window) : ImpactTool::Prototype();
  if (!header)
    return;
  log_.push_back("refresh " + (window ? window->GetName() : std::string("the prototype")));
  header->RefreshCombo();
}

void RandomSession::PickLine() {
  ZEQFrmWindow* window = choices_.Chance(85) ? RandomWindow() : nullptr;
  ZEQPLMToolbarImpactBottomToolbarHeader* header =
      window ? ImpactTool::CopyFor(window) : ImpactTool::Prototype();
  if (!header)
    return;
  const ZEQAfrComboWrapper* combo = ImpactTool::Combo();
  int count = combo ? combo->GetLineCount() : 0;
  int line = choices_.Chance(50) ? 0 : static_cast<int>(choices_.Below(count + 3)) - 1;
  log_.push_back("pick line " + std::to_string(line) + " in " +
                 (window ? window->GetName() : std::string("the prototype")));
  header->ComboSelected(line);
  // The clear-history line empties the combo; a refresh fills it again,
  // with the history only when its flag was reset.
  comboEmptied_ = comboEmptied_ || (clearHistory_ && line == 0);
}

void RandomSession::ChangeRepository() {
  unsigned what = choices_.Below(5);
  if (what == 0) {
    log_.push_back("repository gone");
    ZEQSysPreferenceRepository::SetAvailable("ROQImpactCombo", false);
    available_ = false;
    promptMayBeStale_ = true;
  } else if (what == 1) {
    bool reads = choices_.Chance(50), writes = choices_.Chance(50);
    log_.push_back(std::string("repository refuses") + (reads ? " reads" : "") +
                   (writes ? " writes" : "") + (reads || writes ? "" : " nothing"));
    ZEQSysPreferenceRepository::SetRefusals(reads, writes);
    readsRefused_ = reads;
    writesRefused_ = writes;
    // Refusing only reads does not set this flag, and a value already true stays: only a refresh
    // seen by CheckCombo while writes are taken clears it, not the return to normal.
    promptMayBeStale_ = promptMayBeStale_ || writes;
  } else {
    log_.push_back("repository back to normal");
    ZEQSysPreferenceRepository::SetAvailable("ROQImpactCombo", true);
    ZEQSysPreferenceRepository::SetRefusals(false, false);
    available_ = true;
    readsRefused_ = false;
    writesRefused_ = false;
  }
}

void RandomSession::WriteHistory() {
  // Names and types are drawn separately, so one list may be longer than the other.
  // HistoryLinesOfStoredValue gives surplus names no type and ignores surplus types.
  ZEQUnicodeString names(RandomHistoryValue(false).c_str());
  ZEQUnicodeString types(RandomHistoryValue(true).c_str());
  log_.push_back(std::string("history written: \"") + names.ConvertToChar() + "\" / \"" +
                 types.ConvertToChar() + "\"");
  // Through the repository object, as a writer elsewhere in the host: it
  // is refused like any other while refusals stand.
  repository_->WritePreference("MRUName", &names);
  repository_->WritePreference("MRUNameTYPE", &types);
}

void RandomSession::Reinstall() {
  // Stops adding once more than eight headers are owned, so that repeated calls cannot pile them
  // up over a long session.
  if (!tool_->Addin() || ZEQCommandHeader::OwnedHeaders().size() > 8)
    return;
  log_.push_back("CreateHeaders again");
  tool_->Addin()->CreateHeaders();
}

void RandomSession::ToggleFrame() {
  ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
  bool combos = !choices_.Chance(40), layout = !choices_.Chance(40);
  log_.push_back(std::string("frame: combos ") + (combos ? "on" : "off") + ", layout " +
                 (layout ? "on" : "off"));
  frame.SetCombosAvailable(combos);
  frame.SetLayoutAvailable(layout);
}

// Random material.

ZEQFrmWindow* RandomSession::RandomWindow() {
  if (windows_.empty())
    return nullptr;
  return windows_[choices_.Below(static_cast<unsigned>(windows_.size()))].window;
}

ZEQFrmPLMComponent* RandomSession::RandomEntry() {
  if (choices_.Chance(12))
    return nullptr;
  return pool_[choices_.Below(static_cast<unsigned>(pool_.size()))];
}

std::string RandomSession::RandomName() {
  switch (choices_.Below(9)) {
  case 0:
    return "";
  case 1:
    return std::string(choices_.Chance(50) ? 300 : 5000, 'x');
  case 2:
    // The literal is cut before "c" and "d" because those are hex digits and would otherwise be
    // read as part of the escape in front of them.
    return "\xC3\x9Cn\xC3\xAF"
           "c\xC3\xB6"
           "d\xC3\xA9 \xE9\x83\xA8\xE5\x93\x81"; // Ünïcödé 部品
  case 3:
    // Holds the history's separator, so within a history value it counts as two names, "Shaft" and
    // "Left".
    return "Shaft/Left";
  case 4:
    return "ctl\x01\x1b[31m\t\n";
  case 5:
  case 6:
    return outsideText_[choices_.Below(static_cast<unsigned>(outsideText_.size()))];
  default:
    return "Part" + std::to_string(choices_.Below(100));
  }
}

// Puts separators at the front, doubled in the middle and at the end, as in "/A//B/C/", which
// Pieces still reads as three entries.
std::string RandomSession::RandomHistoryValue(bool types) {
  if (choices_.Chance(8))
    return choices_.Chance(50) ? "" : "//";
  unsigned count = choices_.Chance(5) ? choices_.Below(40) : choices_.Below(6);
  std::string value = choices_.Chance(15) ? "/" : "";
  for (unsigned i = 0; i < count; ++i) {
    if (i > 0)
      value += choices_.Chance(10) ? "//" : "/";
    value += types ? HistoryTypes[choices_.Below(5)] : RandomName();
  }
  if (choices_.Chance(20))
    value += "/";
  return value;
}

// Invariants.

void RandomSession::Fail(const std::string& what) {
  failures_.push_back(what);
}

// Lists the last stored name first. Names "A/B/C" with types "Part/MimeType:none" give "C []" and
// then "A [Part]"; B is left out as long as its icon is unknown.
std::vector<std::string> RandomSession::HistoryLinesOfStoredValue() const {
  std::vector<std::u16string> names = Pieces(StoredText(repository_, "MRUName"));
  std::vector<std::u16string> types = Pieces(StoredText(repository_, "MRUNameTYPE"));
  std::vector<std::string> lines;
  // The index runs from the size down to 1 and is used less one, because an unsigned value cannot
  // go below 0 to end the loop.
  for (std::size_t i = names.size(); i >= 1; --i) {
    std::u16string type = i <= types.size() ? types[i - 1] : u"";
    std::string icon = Narrow(type);
    if (type.find(u"MimeType:") != std::u16string::npos && !ZEQStaticIcons::IsKnown(icon))
      continue;
    lines.push_back(Narrow(names[i - 1]) + " [" + icon + "]");
  }
  return lines;
}

int RandomSession::StoredLoadingStatus() const {
  const ZEQPreferenceValue* value = repository_->Find("LoadingStatus");
  return value && value->kind == ZEQPreferenceValue::Integers && value->integers.size() == 1
             ? value->integers[0]
             : -1;
}

void RandomSession::Check() {
  CheckCombo();
  CheckReferences();
}

void RandomSession::CheckCombo() {
  const int summaryLine = clearHistory_ ? 2 : 0;
  if (SummaryLineIndex != summaryLine)
    Fail("SummaryLineIndex is " + std::to_string(SummaryLineIndex));
  const ZEQAfrComboWrapper* combo = ImpactTool::Combo();
  // Without a combo the remembered lines and flags stay as they are, and the next combo is
  // compared with them.
  if (!combo)
    return;
  const auto& lines = combo->GetLines();
  const int count = static_cast<int>(lines.size());
  auto text = [&](int i) {
    return std::string(lines[static_cast<std::size_t>(i)].text.ConvertToChar());
  };
  // The icon is what tells a history line from a summary or clear-history line.
  auto isHistory = [&](int i) { return lines[static_cast<std::size_t>(i)].HasIcon(); };

  int firstHistory = 0; // lines before it are the clear-history lines and summaries
  if (clearHistory_ && count > 0) {
    if (count < 2 || text(0) != ClearText || text(1) != " " || isHistory(0) || isHistory(1))
      Fail("lines 0 and 1 are not the clear-history line and a blank");
    firstHistory = 2;
    // With five lines, 0 and 1 belong to the clear-history entry, 2 is the summary, and 3 and 4
    // must be history.
    if (count > 2) {
      if (isHistory(2))
        Fail("line 2 is a history line, not the summary");
      firstHistory = 3;
    }
  } else {
    while (firstHistory < count && !isHistory(firstHistory))
      ++firstHistory;
  }
  for (int i = clearHistory_ ? 2 : 0; i < firstHistory; ++i)
    if (text(i).empty())
      Fail("summary line " + std::to_string(i) + " is empty");

  std::vector<std::string> history;
  for (int i = firstHistory; i < count; ++i) {
    if (!isHistory(i)) {
      Fail("line " + std::to_string(i) + " (\"" + text(i) + "\") stands among the history lines");
      continue;
    }
    history.push_back(text(i) + " [" + lines[static_cast<std::size_t>(i)].IconName() + "]");
  }
  // Placed by a refresh of this step: exactly what the module could read.
  const std::vector<std::string> placed =
      available_ && !readsRefused_ ? HistoryLinesOfStoredValue() : std::vector<std::string>();
  const bool fresh = combo != shownCombo_;
  const bool justPlaced = loadingBefore_ == 0 && StoredLoadingStatus() == 1;
  // The size test has to come first, or the iterator could start before the beginning of the list.
  // An empty history is a tail of any list.
  auto isTailOf = [&history](const std::vector<std::string>& whole) {
    return history.size() <= whole.size() &&
           std::equal(history.begin(), history.end(), whole.end() - history.size());
  };
  // After a refresh only the stored lines will do, or a tail of them or of the lines shown before
  // while a prompt flag may be stale: shown C, B, A, the lines B, A are then accepted. Without a
  // refresh the lines may also be unchanged on the same combo, or empty on a new or emptied one.
  const bool expected = history == placed || (!justPlaced && !fresh && history == shownHistory_) ||
                        (!justPlaced && (fresh || comboEmptied_) && history.empty()) ||
                        (promptMayBeStale_ && (isTailOf(shownHistory_) || isTailOf(placed)));
  // Placed afresh while the repository takes writes: the flags are true again.
  if (justPlaced && available_ && !writesRefused_)
    promptMayBeStale_ = false;
  if (!expected)
    Fail(std::to_string(history.size()) +
         " history lines (the first: " + (history.empty() ? std::string("none") : history.front()) +
         ") where the combo showed " + std::to_string(shownHistory_.size()) +
         " and the stored history gives " + std::to_string(placed.size()));
  // Stored even after a failure, so the next check compares with what the combo really showed.
  shownHistory_ = history;
  shownCombo_ = combo;
  comboEmptied_ = false;

  // A value of -1, no selection, is accepted. With the clear-history line on, the only other valid
  // value is 2, and it needs at least three lines.
  int selected = combo->GetSelect();
  if (selected != -1 && (selected != summaryLine || selected >= count))
    Fail("line " + std::to_string(selected) + " of " + std::to_string(count) + " is selected");
}

void RandomSession::CheckReferences() {
  // A component chosen twice in one window and once in another counts 3 here, so its reference
  // count must be 4 with its own.
  std::map<ZEQFrmPLMComponent*, long> held;
  for (const Window& window : windows_)
    for (ZEQFrmPLMComponent* c : window.selected)
      ++held[c];
  // Components of a type share its object: it holds one reference for each
  // and one for the set that made them.
  std::map<const ZEQFrmAdpType*, ULONG> typeUsers;
  for (ZEQFrmPLMComponent* c : pool_)
    if (c->Type())
      ++typeUsers[c->Type()];
  for (ZEQFrmPLMComponent* c : pool_) {
    long extra = static_cast<long>(c->GetReferenceCount()) - 1;
    // Looking up a component that no window has selected adds it with 0, which is the count it
    // should then have.
    if (extra != held[c])
      Fail("a component holds " + std::to_string(extra) + " references beyond its own, " +
           std::to_string(held[c]) + " expected");
    if (c->Type() && c->Type()->GetReferenceCount() != typeUsers[c->Type()] + 1)
      Fail("a type handle was not released");
  }
}

} // namespace zeq_test
