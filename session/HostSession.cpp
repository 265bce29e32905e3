// SPDX-License-Identifier: Apache-2.0
#include "HostSession.h"
#include "PreferenceBackend.h"

#include "CommandError.h"
#include "ComponentRegistry.h"
#include "FrameRelay.h"
#include "HistoryLineFinder.h"
#include "HistorySnapshot.h"
#include "ImpactLauncher.h"
#include "KeptHistory.h"
#include "LiveHistory.h"
#include "ModuleLoader.h"
#include "PreferenceAccess.h"
#include "PreferenceBackend.h"
#include "SessionOutput.h"
#include "TextEscaper.h"
#include "ToolIdentifiers.h"
#include "ZEQAfrBottomToolbarHeader.h"
#include "ZEQAfrComboWrapper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCSO.h"
#include "ZEQCmdStarter.h"
#include "ZEQCommandHeader.h"
#include "ZEQFillDictionary.h"
#include "ZEQFrmEditor.h"
#include "ZEQFrmLayout.h"
#include "ZEQFrmWindow.h"
#include "ZEQIAfrStatusBarAddin.h"
#include "ZEQMsgCatalog.h"
#include "ZEQSysPreferenceRepository.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Runs one session of the host on behalf of a front end: the module, its add-in, the windows and
// components, the combo and the impact command. Most methods check their input, throw CommandError
// when it cannot be used, and then hand the work to a helper object or to the application frame,
// which is shared by the process. LoadModule comes before StartTool, and the combo and the impact
// command need the headers that exist after StartTool. Preference and history changes go through
// preferences_ and live_, which keeps on disk what the store could not take. End takes it all down
// in a fixed order, with the module's code unloaded near the last.
std::string Quoted(const std::string& text) {
  return TextEscaper::QuoteShortened(text);
}

// Null both when the frame has no layout and when the layout has no current window, so callers
// need a single test.
ZEQFrmWindow* CurrentFrameWindow() {
  ZEQFrmLayout* layout = ZEQApplicationFrame::Instance().GetLayout();
  return layout ? layout->GetCurrentWindow() : nullptr;
}

} // namespace

// The parameter is moved into options_ and the later initializers read the member, so options_
// must be declared before them, and components_ before launcher_, which is built from it. The
// callbacks given to live_ capture this, which is why the session must stay where it was built.
HostSession::HostSession(Options options, SessionOutput& output)
    : options_(std::move(options)), output_(output), relay_(std::make_unique<FrameRelay>()),
      loader_(std::make_unique<ModuleLoader>()), components_(std::make_unique<ComponentRegistry>()),
      launcher_(std::make_unique<ImpactLauncher>(options_.commandFolders, *components_, output)),
      preferences_(std::make_unique<PreferenceAccess>()),
      live_(std::make_unique<LiveHistory>(
          options_.storage.get(), [this] { return IsStarted(); }, [this] { RefreshCombo(); },
          [this](const std::string& text) { output_.Warning(text + "\n"); })) {
  // The frame gets a plain pointer to the relay, which the session owns; End takes it back before
  // the relay goes.
  ZEQApplicationFrame::Instance().SetObserver(relay_.get());
  // What an earlier session could not save goes first.
  live_->WriteKept();
}

std::string HostSession::UnsavedPreferences() {
  return PreferenceAccess::Unsaved();
}

bool HostSession::IsLoaded() const {
  return loader_->IsLoaded();
}

bool HostSession::HasComponent(const std::string& id) const {
  return components_->Has(id);
}

HostSession::ComponentDescription HostSession::DescribeComponent(const std::string& id) const {
  const ComponentRegistry::Description description = components_->Describe(id);
  return {description.name, description.hasType, description.type};
}

const std::vector<std::string>& HostSession::ComponentIds() const {
  return components_->Ids();
}

bool HostSession::TakeInStoredChanges() {
  return live_->TakeIn();
}

void HostSession::NoticeStoredChanges() {
  live_->Notice();
}

int HostSession::StoredChangesDescriptor() {
  return live_->Descriptor();
}

int HostSession::StoredChangesWaitMilliseconds() {
  return live_->WaitMilliseconds();
}

// Does nothing after an explicit End, as ended_ is set by then.
HostSession::~HostSession() {
  End();
}

// Changes the pointer inside the relay alone. The frame goes on pointing to the relay, so an
// observer can be set, replaced or removed with null at any time without touching the frame.
void HostSession::SetObserver(SessionObserver* observer) {
  relay_->observer = observer;
}

void HostSession::LoadModule() {
  if (loader_->IsLoaded())
    throw CommandError("the module is already loaded");
  // The result converts to true on success, so Error() is read only on failure, as its assertion
  // demands.
  if (const Expected<void> loaded = loader_->Load(options_.modulePath); !loaded)
    throw CommandError(loaded.Error());
}

void HostSession::StartTool() {
  if (!loader_->IsLoaded())
    throw CommandError(options_.guide ? "no module is loaded: run `load`, then `start`"
                                      : "start before load: no module is loaded");
  if (addin_)
    throw CommandError("the tool is already started");
  const ZEQFillDictionary::Implementation* entry = ZEQFillDictionary::FindImplementation(
      ToolIdentifiers::AddinInterface, ToolIdentifiers::AddinLateType);
  if (!entry)
    throw CommandError(std::string("the module registered no ") + ToolIdentifiers::AddinInterface +
                       " for the late type \"" + ToolIdentifiers::AddinLateType + "\"");
  IUnknown* made = entry->creator(nullptr, nullptr);
  if (!made)
    throw CommandError("the module's add-in creator made no add-in");
  // The creator hands out the add-in interface itself, with one reference.
  addin_ = ZEQRefPtr<ZEQIAfrStatusBarAddin>::Adopt(static_cast<ZEQIAfrStatusBarAddin*>(made));
  // Only the variable's presence counts: set to an empty text it still turns the line on. The
  // answer is remembered because the roles of the combo's rows are worked out from it later, and a
  // change of the environment in between must not shift them.
  clearLineAtStart_ = std::getenv(ToolIdentifiers::ClearHistoryVariable) != nullptr;
  addin_->CreateHeaders();
  ZEQApplicationFrame::Instance().AddStatusBarAccess(addin_->CreateStatusBarAccess());
}

void HostSession::SetPreferencesAvailable(bool available) {
  preferences_->SetAvailable(available);
}

void HostSession::WritePreference(const std::string& key, const std::string& text) {
  preferences_->Write(key, text);
  // A value the store could not take is kept on disk at once, as an
  // impact's entry is.
  live_->KeepWaiting();
}

void HostSession::WritePreference(const std::string& key, int number) {
  preferences_->Write(key, number);
  live_->KeepWaiting();
}

std::string HostSession::PreferencesText() {
  return preferences_->Text();
}

void HostSession::SavePreferences() {
  preferences_->Save();
}

void HostSession::DefineComponent(const std::string& id, const std::string& name,
                                  const std::string* type, bool alias) {
  components_->Define(id, name, type, alias);
}

void HostSession::OpenWindow(const std::string& name) {
  OpenWindow(name, WindowSetup());
}

void HostSession::OpenWindow(const std::string& name, const WindowSetup& setup) {
  ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
  // Refused before an editor is made or the registry is touched, so the window already open keeps
  // its selection and its shown components.
  if (frame.FindWindow(name))
    throw CommandError("window " + Quoted(name) + " is already open");
  ZEQRefPtr<ZEQFrmEditor> editor;
  // Without an editor the pointer stays null and the window is opened with none; CheckWindow then
  // refuses to select in it.
  if (setup.editor) {
    using Top = ZEQFrmEditor::TopElement;
    const Top top = setup.path == WindowSetup::Path::Selection ? Top::Selection
                    : setup.path == WindowSetup::Path::Plain   ? Top::Plain
                                                               : Top::None;
    editor = ZEQRefPtr<ZEQFrmEditor>::Adopt(ZEQFrmEditor::Make(top, setup.cso));
    if (!editor)
      throw CommandError("no memory for the editor of window " + Quoted(name));
  }
  // The registry learns of the window before the frame opens it, so a failed opening has to be
  // undone with ForgetWindow, or an entry would stay for a window that does not exist.
  components_->SetSelection(name, {});
  // With no list of its own the window gets the identifiers defined at this moment. An empty list
  // is still a list, and is passed on as one.
  components_->SetShown(name, setup.shows ? *setup.shows : components_->Ids());
  if (!frame.OpenWindow(name, editor.get())) { // the window holds the editor
    components_->ForgetWindow(name);
    throw CommandError("window " + Quoted(name) + " cannot be opened");
  }
}

bool HostSession::HasWindow(const std::string& name) const {
  return ZEQApplicationFrame::Instance().FindWindow(name) != nullptr;
}

// Callers use the result of FindWindow, and Select the editor too, without another test, so this
// check must come first in each of them.
void HostSession::CheckWindow(const std::string& name, bool needsEditor) const {
  ZEQFrmWindow* window = ZEQApplicationFrame::Instance().FindWindow(name);
  if (!window)
    throw CommandError("unknown window " + Quoted(name) + Known("open windows", WindowNames()));
  if (needsEditor && !window->GetEditor())
    throw CommandError("window " + Quoted(name) + " has no editor to select in");
}

void HostSession::CheckComponent(const std::string& id) const {
  if (!components_->Has(id))
    throw CommandError("unknown component " + Quoted(id) + Known("components", ComponentIds()));
}

void HostSession::ActivateWindow(const std::string& name) {
  CheckWindow(name);
  ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
  frame.ActivateWindow(frame.FindWindow(name));
}

void HostSession::CloseWindow(const std::string& name) {
  CheckWindow(name);
  components_->ForgetWindow(name);
  ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
  frame.CloseWindow(frame.FindWindow(name));
}

void HostSession::Select(const std::string& name, const std::vector<std::string>& componentIds,
                         const std::vector<std::string>& contextIds) {
  // The window and all identifiers are checked before anything is recorded: an unknown one throws
  // with the registry and the editor as they were.
  CheckWindow(name, true);
  std::vector<ZEQFrmPLMComponent*> components, contexts;
  for (const std::string& id : componentIds) {
    // An empty identifier stands for a null entry and is not an error. It still takes its place:
    // "A", "", "B" gives three entries, of which the first and last are checked.
    if (!id.empty())
      CheckComponent(id);
    components.push_back(components_->Find(id));
  }
  for (const std::string& id : contextIds) {
    if (!id.empty())
      CheckComponent(id);
    contexts.push_back(components_->Find(id));
  }
  // Recorded with the identifiers as given, empty ones included, so that the registry's lists
  // match the editor's entry for entry.
  components_->SetSelection(name, {componentIds, contextIds});
  ZEQFrmEditor* editor = ZEQApplicationFrame::Instance().FindWindow(name)->GetEditor();
  // Without a selection root nothing holds the selection, but the CSO still
  // tells its subscribers that it changed.
  if (!editor->Select(components, contexts) && editor->GetCSO())
    editor->GetCSO()->NotifyChange();
}

std::string HostSession::CurrentWindowName() const {
  ZEQFrmWindow* window = CurrentFrameWindow();
  return window ? window->GetName() : std::string();
}

std::vector<std::string> HostSession::WindowNames() const {
  std::vector<std::string> names;
  if (ZEQFrmLayout* layout = ZEQApplicationFrame::Instance().GetLayout())
    for (ZEQFrmWindow* window : layout->GetWindows())
      names.push_back(window->GetName());
  // The layout's own order is not kept; FindHistoryLine tries the windows in this sorted order
  // after the current one.
  std::sort(names.begin(), names.end());
  return names;
}

ComboView HostSession::Combo() const {
  return ComboView::Of(ToolIdentifiers::ComboHeader, clearLineAtStart_);
}

int HostSession::ComboLineCount() const {
  // Asks the frame's combo directly, where Combo() would copy each line just to have them counted.
  const ZEQAfrComboWrapper* combo =
      ZEQApplicationFrame::Instance().FindCombo(ToolIdentifiers::ComboHeader);
  return combo ? combo->GetLineCount() : 0;
}

ComboView::Role HostSession::ComboLineRole(int line) const {
  // With the clear line and 5 lines, row 0 is the clear line, 1 the separator, 2 the summary, and
  // 3 and 4 are history. Without it, row 0 is the summary and the rest history. A row out of
  // range, as any is when there is no combo, counts as the summary.
  return ComboView::RoleAt(line, ComboLineCount(), clearLineAtStart_);
}

int HostSession::ComboSelectedLine() const {
  const ZEQAfrComboWrapper* combo =
      ZEQApplicationFrame::Instance().FindCombo(ToolIdentifiers::ComboHeader);
  return combo ? combo->GetSelect() : -1;
}

ZEQAfrBottomToolbarHeader& HostSession::ComboHeader() const {
  ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
  // The current window's copy is preferred, as that is the one its user sees; a copy with the
  // right identifier but another type is passed over. With no such copy, the header found by
  // identifier serves.
  for (ZEQCommandHeader* copy : frame.GetCopies(CurrentFrameWindow()))
    if (copy->GetID() == ToolIdentifiers::ComboHeader)
      if (auto* header = dynamic_cast<ZEQAfrBottomToolbarHeader*>(copy))
        return *header;
  auto* header = dynamic_cast<ZEQAfrBottomToolbarHeader*>(
      ZEQCommandHeader::Find(ToolIdentifiers::ComboHeader));
  // NotStarted throws on both of its paths, and must go on doing so: the line after it
  // dereferences the pointer.
  if (!header)
    NotStarted("no combo header: the tool is not started");
  return *header;
}

void HostSession::RefreshCombo() {
  ComboHeader().RefreshCombo();
}

void HostSession::PickLine(int line) {
  // Found first, so that without a started tool this throws before a snapshot is taken or anything
  // is picked.
  ZEQAfrBottomToolbarHeader& header = ComboHeader();
  // What a clear takes, kept so that it can be put back.
  std::unique_ptr<HistorySnapshot> taken;
  // Asked before the pick, since the pick can change the lines and with them the role of this row.
  // The snapshot too must be read while the entries are still stored.
  if (ComboLineRole(line) == ComboView::Role::ClearLine)
    taken = std::make_unique<HistorySnapshot>(HistorySnapshot::Take());
  header.ComboSelected(line);
  // A pick may clear the history; a clear the store could not take is kept
  // on disk at once, as an impact's entry is.
  SavePreferences();
  live_->KeepWaiting();
  // Offered for the lines the user saw go; the groups the combo does not
  // show come back with them.
  // History lines come last: none when the last line is none.
  if (taken && !taken->Entries().empty() &&
      ComboLineRole(ComboLineCount() - 1) != ComboView::Role::History)
    cleared_ = std::move(taken);
}

std::vector<HistoryEntry> HostSession::StoredHistory() {
  return HistorySnapshot::Take().Entries();
}

const char* HostSession::ClearHistoryVariable() {
  return ToolIdentifiers::ClearHistoryVariable;
}

int HostSession::ClearedCount() const {
  // Counts the group the combo shows, though UndoClear puts back the other groups as well.
  return cleared_ ? static_cast<int>(cleared_->Entries().size()) : 0;
}

bool HostSession::UndoClear() {
  if (!cleared_)
    throw CommandError("nothing to undo: the history has not been cleared");
  // Moved out before the attempt, which leaves cleared_ null: a clear can be undone once, and a
  // second call throws even when Restore returned false.
  const std::unique_ptr<HistorySnapshot> taken = std::move(cleared_);
  const bool saved = taken->Restore();
  // Restore resets the flags that make the combo place the history again, and this refresh acts on
  // them. It runs whether or not the save succeeded.
  RefreshCombo();
  return saved;
}

void HostSession::Pick(int line) {
  PickLine(line);
  // The line is looked up in the combo as the pick left it, and the session acts as its own front
  // end.
  RevealHistoryLine(line, *this);
}

HostSession::HistoryLine HostSession::FindHistoryLine(int line) const {
  std::vector<std::string> windows = WindowNames();
  const std::string current = CurrentWindowName();
  if (!current.empty())
    windows.insert(windows.begin(), current);
  return HistoryLineFinder::Find(Combo(), line, *components_, windows);
}

HostSession::HistoryLine HostSession::RevealHistoryLine(int line, SessionFrontEnd& frontEnd) {
  const HistoryLine picked = FindHistoryLine(line);
  // No window means there is nothing to reveal; the caller still gets what was found about the
  // line.
  if (picked.window.empty())
    return picked;
  if (CurrentWindowName() != picked.window)
    frontEnd.ActivateWindow(picked.window);
  // No context gives an empty list and not a list holding "", which would be a null entry. The
  // calls go through the front end, so that it can carry them out in its own way.
  frontEnd.Select(picked.window, {picked.component},
                  picked.context.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{picked.context});
  return picked;
}

void HostSession::RunImpact() {
  ZEQCommandHeader* header = ZEQCommandHeader::Find(ToolIdentifiers::CommandHeader);
  if (!header)
    NotStarted(std::string("no command header \"") + ToolIdentifiers::CommandHeader +
               "\": the tool is not started");
  // Reached only with a command header; otherwise the throw above leaves nothing launched or
  // recorded.
  launcher_->Start(*header);
  // What the store could not take is kept on disk at once, so that a crash
  // does not lose it.
  live_->KeepWaiting();
  // The status bar shows what the command recorded.
  RefreshCombo();
}

std::string HostSession::WaitingEntries() const {
  return KeptHistory::Names(live_->Waiting());
}

std::string HostSession::StoreState() const {
  if (!options_.storage)
    return std::string();
  std::string state = options_.storage->State();
  // The count is added only for a storage that sends kept changes later and has a state to tell.
  if (state.empty() || !options_.storage->SendsKeptLater())
    return state;
  const KeptHistory::Changes changes = live_->Waiting();
  // Entries and single keys count alike: 2 entries and 1 key give ", 3 changes waiting", and one
  // entry alone ", 1 change waiting".
  const std::size_t waiting = changes.entries.size() + changes.keys.size();
  return state + ", " + std::to_string(waiting) + (waiting == 1 ? " change" : " changes") +
         " waiting";
}

std::string HostSession::StoreWhere() const {
  return options_.storage ? options_.storage->Where() : std::string();
}

bool HostSession::WriteWaiting(int milliseconds) {
  return live_->WriteWaitingWithin(milliseconds);
}

void HostSession::WaitForChange(int milliseconds) {
  // A change a save of this session's brought along is there already.
  if (!live_->TakeIn())
    live_->Wait(milliseconds);
}

bool HostSession::HasImpactCommand() const {
  return IsStarted() && ZEQCommandHeader::Find(ToolIdentifiers::CommandHeader);
}

std::string HostSession::ImpactCommandText(const char* what, const char* fallback) const {
  ZEQCommandHeader* header = ZEQCommandHeader::Find(ToolIdentifiers::CommandHeader);
  if (!header)
    return fallback;
  const std::string catalog = header->GetResourceFile(0).Std();
  // Catalog "Tool", header "Run" and what "Title" give the key "Tool.Run.Title". The fallback must
  // not be null, as a string is built from it on either path.
  const std::string key = catalog + "." + header->GetID().Std() + "." + what;
  return ZEQMsgCatalog::BuildMessage(catalog.c_str(), key.c_str(), nullptr, 0,
                                     ZEQUnicodeString(fallback))
      .ConvertToString()
      .Std();
}

void HostSession::NotStarted(const std::string& plain) const {
  // A journal gets the plain message. With the guide on, the advice depends on how far the session
  // has come, naming `load` only while no module is loaded.
  if (!options_.guide)
    throw CommandError(plain);
  throw CommandError(std::string("the tool is not started: run ") +
                     (IsLoaded() ? "`start`" : "`load`, then `start`"));
}

std::string HostSession::Known(const char* what, const std::vector<std::string>& names) const {
  // Empty without the guide, so callers can append the result to their message unasked; otherwise
  // it brings its own leading space. No names at all gives, for "components", " (there are no
  // components)".
  if (!options_.guide)
    return "";
  if (names.empty())
    return std::string(" (there are no ") + what + ")";
  std::string list;
  for (const std::string& name : names)
    list += (list.empty() ? "" : ", ") + Quoted(name);
  return std::string(" (") + what + ": " + list + ")";
}

void HostSession::End() {
  if (ended_)
    return;
  // Set before the work, so a call made while ending, or the destructor's later one, returns at
  // once. A step that throws is therefore not tried again.
  ended_ = true;
  // Every header saves as it goes, and then the session: a storage another
  // process holds is waited for by the first of these saves only.
  ZEQSysPreferenceRepository::SetSingleWait(true);
  // Copies, headers (their destruction saves the repository), starter and
  // windows, then the add-in: everything the module made, before its code goes.
  ZEQApplicationFrame::Instance().Shutdown();
  // Releasing the add-in can run its destructor, which is the module's code, so the reference must
  // be gone before Unload.
  addin_.reset();
  // A store another holds is waited for a bounded time, retried as it
  // lets go; what it still cannot take is kept for the next start.
  live_->WriteWaitingWithin(waitAtEnd_ ? live_->HoldWaitMilliseconds() : 0);
  // Collected after the last attempt to write, so it holds just what is left, and before the final
  // save, as the messages below name these changes.
  const KeptHistory::Changes changes = live_->Waiting();
  // Empty when nothing waiting fits the kept file: then it keeps nothing.
  const std::string kept = KeptHistory::Names(changes);
  saveFailure_ = PreferenceAccess::SaveAtEnd();
  // The order of the tests matters: the kept file is written here only when the save failed and
  // something fits it. If keeping fails too, the message from SaveAtEnd stands as it is.
  if (!saveFailure_.empty() && !kept.empty() && live_->KeepWaiting()) {
    keptAtEnd_ = true;
    // Null when no repository is open; the message then goes without the storage's reason.
    const ZEQSysPreferenceRepository* repository =
        ZEQSysPreferenceRepository::Opened(ToolIdentifiers::Repository);
    saveFailure_ = "cannot save the preferences " +
                   (repository ? repository->StorageFailure() : std::string()) +
                   "; kept for the next start in " + live_->KeptPath() + ": " + kept;
    // What the kept file has no room for is lost, and said so. Kept for a
    // server that cannot be reached, the rest is sent when it answers, as
    // the user was told.
    const std::string lost = KeptHistory::Unkept(changes);
    // Three endings: with something lost, the failure stays and names it; with nothing lost and a
    // storage that sends later, it becomes a warning and is cleared, so the session does not count
    // as failed; otherwise it stays, telling where the changes are kept.
    if (!lost.empty()) {
      saveFailure_ += "; not saved: " + lost;
    } else if (options_.storage && options_.storage->SendsKeptLater()) {
      output_.Warning(saveFailure_ + "\n");
      saveFailure_.clear();
    }
  }
  if (options_.storage)
    options_.storage->Settle();
  // The setting belongs to the repository class and not to this session, so it is put back for
  // whoever uses a repository next.
  ZEQSysPreferenceRepository::SetSingleWait(false);
  components_->Clear();
  launcher_->Stop();
  // Comes after the frame, the add-in, the components and the launcher have let go, since whatever
  // still pointed into the module would be left without its code.
  loader_->Unload();
  relay_->observer = nullptr;
  // The relay is destroyed with the session, while the frame lives on and would keep a dangling
  // pointer.
  ZEQApplicationFrame::Instance().SetObserver(nullptr);
}
