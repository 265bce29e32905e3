// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_HOST_SESSION_H
#define ZEQ_HOST_HOST_SESSION_H

#include "ComboView.h"
#include "HistoryEntry.h"
#include "SessionFrontEnd.h"
#include "ZEQRefPtr.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ComponentRegistry;
class FrameRelay;
class HistorySnapshot;
class ImpactLauncher;
class LiveHistory;
class ModuleLoader;
class PreferenceAccess;
class PreferenceBackend;
class SessionObserver;
class SessionOutput;
class ZEQAfrBottomToolbarHeader;
class ZEQIAfrStatusBarAddin;

/// One run of the host, as both front ends drive it: the module it loads,
/// the tool it starts, the components and windows defined, the selection,
/// the combo and the impact command, and the end of the session. There is
/// one session per process, as the host layer's frame and repositories are
/// the process's. Every operation that cannot be carried out throws
/// CommandError with a one-line message, and nothing of it happened then
/// unless the message says so.
///
/// The session is also the plain front end: the journal interpreter hands
/// it what a front end without widgets does.
class HostSession : public SessionFrontEnd {
public:
  struct Options {
    std::string modulePath;                  ///< the module library LoadModule loads
    std::vector<std::string> commandFolders; ///< where command libraries are found, in order
    /// For a person reading along (the shell, -x): notes where a command
    /// does nothing, and errors that say what to run next.
    bool guide = false;
    /// Where the preferences are kept between sessions; none keeps them in
    /// memory.
    std::shared_ptr<PreferenceBackend> storage;
  };

  /// How a window's editor is made; the default is a full one.
  struct WindowSetup {
    enum class Path { Selection, Plain, Empty };
    bool editor = true;
    Path path = Path::Selection;
    bool cso = true;
    /// The components the window shows; null: every one defined so far.
    const std::vector<std::string>* shows = nullptr;
  };

  /// What a pick of a combo line stands for, when it is a history line: the
  /// component it names, and where it is to be revealed.
  struct HistoryLine {
    bool isHistory = false;
    std::string name;      ///< as the line shows it
    std::string window;    ///< the window that shows it: the current one first; empty for none
    std::string component; ///< its identifier, when a window shows it
    std::string context;   ///< the context it was recorded in, when that window shows it too
  };

  /// Words go to `output`, which must outlive the session. Becomes the
  /// frame's command launcher and observer.
  HostSession(Options options, SessionOutput& output);
  /// Ends the session if it has not ended.
  ~HostSession() override;
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  const Options& GetOptions() const { return options_; }
  SessionOutput& Output() { return output_; }
  /// Told of what changes in the frame (null: nobody); it must outlive its
  /// use here.
  void SetObserver(SessionObserver* observer);

  // The tool.
  void LoadModule();
  /// Creates the add-in, its headers and its starter in the status bar.
  void StartTool();
  bool IsLoaded() const;
  bool IsStarted() const { return static_cast<bool>(addin_); }
  /// The combo's first line clears the history (decided at StartTool).
  bool ClearsHistory() const { return clearLineAtStart_; }
  /// The variable that, set when the tool starts, puts the clear-history
  /// line first in the combo.
  static const char* ClearHistoryVariable();

  // The preference repository, as the host (not the module) sees it.
  /// Makes the repository exist for the module, or not.
  void SetPreferencesAvailable(bool available);
  /// Writes one value and saves it, as an outside writer does.
  void WritePreference(const std::string& key, const std::string& text);
  void WritePreference(const std::string& key, int number);
  /// Every key and its value, one "KEY = VALUE" line each, in byte order.
  std::string PreferencesText();
  /// Saves what the tool changed, against what is stored now.
  void SavePreferences();
  /// The keys changed and not saved yet, for a message: "KEY, KEY" (the
  /// first eight, then "and N more"); empty when every change is saved.
  static std::string UnsavedPreferences();

  // Components, windows and the selection.
  /// `type` null for none.
  void DefineComponent(const std::string& id, const std::string& name, const std::string* type,
                       bool alias);
  bool HasComponent(const std::string& id) const;
  /// A component as the product defines it.
  struct ComponentDescription {
    std::string name;
    bool hasType = false;
    std::string type;
  };
  ComponentDescription DescribeComponent(const std::string& id) const;
  /// In the order they were defined.
  const std::vector<std::string>& ComponentIds() const;
  /// With a full editor.
  void OpenWindow(const std::string& name);
  void OpenWindow(const std::string& name, const WindowSetup& setup);
  bool HasWindow(const std::string& name) const;
  /// Throws CommandError for a window that is not open, or (with
  /// `needsEditor`) has no editor to select in.
  void CheckWindow(const std::string& name, bool needsEditor = false) const;
  /// Throws CommandError for a component not defined.
  void CheckComponent(const std::string& id) const;
  void ActivateWindow(const std::string& name) override;
  void CloseWindow(const std::string& name) override;
  void Select(const std::string& window, const std::vector<std::string>& components,
              const std::vector<std::string>& contexts) override;
  /// Empty when none is open.
  std::string CurrentWindowName() const;
  /// Sorted.
  std::vector<std::string> WindowNames() const;

  // The combo and the impact command.
  ComboView Combo() const;
  int ComboLineCount() const;
  /// The role of combo line `line`: Combo().RoleOf(line) without a copy of
  /// its lines.
  ComboView::Role ComboLineRole(int line) const;
  /// The combo's selected line, -1 for none: Combo().selected without a
  /// copy of its lines.
  int ComboSelectedLine() const;
  /// The history entries the combo shows, oldest first, as the repository
  /// holds them now; none without the repository.
  static std::vector<HistoryEntry> StoredHistory();
  /// Throws CommandError when there is no combo header to act on.
  void CheckCombo() const { ComboHeader(); }
  void RefreshCombo();
  /// Picks `line` on the current window's combo header (the module's own
  /// pick), then saves. A pick of the clear-history line that emptied the
  /// history keeps what it took, for UndoClear.
  void PickLine(int line);
  /// The number of history entries the last clear took that UndoClear can
  /// put back; 0 when there is nothing to undo.
  int ClearedCount() const;
  /// Puts back what the last clear took, against what is stored now (see
  /// HistorySnapshot::Restore), and refreshes the combo. Throws CommandError
  /// when there is nothing to undo. False when the storage could not take it
  /// yet: it is kept for the next save, whose warning says so.
  bool UndoClear();
  /// What line `line` of the combo stands for when it is a history line, as
  /// a list of recent things has it: the component it was recorded for, in
  /// the current window when that shows it, else in another open window
  /// that does. Changes nothing.
  HistoryLine FindHistoryLine(int line) const;
  /// The reveal of a picked history line: what FindHistoryLine finds,
  /// selected through `frontEnd` (its window made current first), as a user
  /// of that front end would. Nothing for a line that is not history or
  /// that no open window shows; returns what was found.
  HistoryLine RevealHistoryLine(int line, SessionFrontEnd& frontEnd);
  /// PickLine, then the line revealed in this plain front end.
  void Pick(int line) override;
  /// UndoClear, for the journal.
  void Undo() override { UndoClear(); }
  ComboView ShownCombo() override { return Combo(); }
  /// The impact command's header is there to start it from.
  bool HasImpactCommand() const;
  /// A text of the impact command header's catalog ("Title", "ShortHelp"),
  /// else `fallback`.
  std::string ImpactCommandText(const char* what, const char* fallback) const;
  /// Starts the impact command on the current window's selection, then
  /// refreshes the status bar, as a frame does when a command ends.
  void RunImpact();

  // The history other programs sharing the settings folder record.
  /// Takes in what they committed to it, refreshing the current window's
  /// combo with it; true when it changed. Front ends call it when the
  /// history's watcher is ready, and while they wait.
  /// It also writes what a held store could not take yet, once it is free.
  bool TakeInStoredChanges();
  /// Reads what came without changing the combo, keeping it for the next
  /// TakeInStoredChanges: for a front end whose combo list is open.
  void NoticeStoredChanges();
  /// The descriptor that becomes readable when the stored history may have
  /// changed; -1 when there is none (nothing to follow, or followed by time).
  int StoredChangesDescriptor();
  /// How long a front end may wait on that descriptor before it calls
  /// TakeInStoredChanges: -1 for as long as it likes, else milliseconds.
  int StoredChangesWaitMilliseconds();
  /// What the store could not take yet: the history entries by name, most
  /// recent first, then other keys ("Bolt, Valve, the key Note"); empty when
  /// nothing waits.
  std::string WaitingEntries() const;
  /// How the preference store is reached, for a status line: "connected to
  /// the settings server HOST port P database D", or "offline from ...,
  /// 2 changes waiting"; empty for a settings folder alone.
  std::string StoreState() const;
  /// Where the store they wait for is, for a message ("the settings folder
  /// /home/ann/.config/zeq-host"); empty when nothing is stored.
  std::string StoreWhere() const;
  /// Tries them until they are written or `milliseconds` have passed; true
  /// when nothing waits any more.
  bool WriteWaiting(int milliseconds);
  /// End keeps what waits for the next start without waiting for the store
  /// again: the user chose so.
  void KeepWaitingAtEnd() { waitAtEnd_ = false; }
  /// After End: the entries and keys the store could not take were kept on
  /// disk for the next start (SaveFailure names them).
  bool KeptAtEnd() const { return keptAtEnd_; }
  /// The plain front end's wait: takes in what comes, for at most
  /// `milliseconds`, returning once the combo changed.
  void WaitForChange(int milliseconds) override;

  /// Ends the session as the host does when it closes: every header copy,
  /// the headers, the starter and the add-in destroyed (which saves the
  /// repository), windows closed, preferences saved, the module unloaded.
  /// Nothing the second time. Never throws: what could not be saved is
  /// told by SaveFailure.
  void End();
  bool HasEnded() const { return ended_; }
  /// After End: one line telling which preferences could not be saved, where
  /// and why; empty when every change was saved.
  const std::string& SaveFailure() const { return saveFailure_; }
  /// The exit status of a program whose session ran but left some of its
  /// preference changes off the disk (SaveFailure is not empty).
  static constexpr int PreferencesNotSaved = 3;

private:
  /// The header the combo operations act on: the combo header copy of the
  /// current window, else the one constructed by identifier.
  ZEQAfrBottomToolbarHeader& ComboHeader() const;
  /// The error for a tool not started: `plain`, or with the guide on, what
  /// to run.
  [[noreturn]] void NotStarted(const std::string& plain) const;
  /// With the guide on, " (WHAT: the names)" for an error about an unknown one.
  std::string Known(const char* what, const std::vector<std::string>& names) const;

  Options options_;
  SessionOutput& output_;
  std::unique_ptr<FrameRelay> relay_;
  std::unique_ptr<ModuleLoader> loader_;
  std::unique_ptr<ComponentRegistry> components_;
  std::unique_ptr<ImpactLauncher> launcher_;
  ZEQRefPtr<ZEQIAfrStatusBarAddin> addin_;
  std::unique_ptr<PreferenceAccess> preferences_;
  bool clearLineAtStart_ = false;
  std::unique_ptr<HistorySnapshot> cleared_; // what the last clear took
  bool ended_ = false;
  std::string saveFailure_;
  bool keptAtEnd_ = false;
  bool waitAtEnd_ = true;
  std::unique_ptr<LiveHistory> live_;
};

#endif
