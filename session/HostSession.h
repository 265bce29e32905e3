// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_HOST_SESSION_H
#define ZEQ_HOST_HOST_SESSION_H

#include "CommandLauncher.h"
#include "JournalWord.h"
#include "LiveHistory.h"
#include "ModuleLoader.h"
#include "ZEQFrmEditor.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

class JournalCommand;
class SessionFrontEnd;
class ZEQAfrBottomToolbarHeader;
class ZEQAfrComboWrapper;
class ZEQCommandHeader;
class ZEQFrmPLMComponent;
class ZEQFrmWindow;
class ZEQIAfrStatusBarAddin;
class ZEQSysPreferenceRepository;

/// One run of the host: the module it loads, the components and windows the
/// journal defines, and the commands of the journal language carried out on
/// the host layer. There is one session per process, as the host layer's
/// frame and repositories are the process's.
class HostSession {
public:
  struct Options {
    std::string modulePath;                  ///< the module library `load` loads
    std::vector<std::string> commandFolders; ///< where command libraries are found, in order
    /// For a person reading along (the shell, -x): notes on `out` where a
    /// command does nothing, and errors that say what to run next.
    bool guide = false;
    /// The program the warnings on `err` are signed with.
    std::string programName = "zeq-host";
  };

  /// One command of the language, for the shell's help.
  struct CommandHelp {
    const char* usage;
    const char* what;
  };

  /// Results go to `out`, warnings to `err`. Sets the frame's launcher.
  HostSession(Options options, std::ostream& out, std::ostream& err);
  /// Ends the session if it has not ended.
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  /// Carries out `command`. Throws CommandError when it cannot be carried out;
  /// nothing of it happened then unless the message says so. Returns false
  /// once the session has ended (after `quit`); an empty command does nothing.
  bool Execute(const JournalCommand& command);

  /// Ends the session as the host does when it closes: every header copy,
  /// the headers, the starter and the add-in destroyed (which saves the
  /// repository), windows closed, preferences saved, the module unloaded.
  /// Nothing the second time.
  void End();
  bool HasEnded() const { return ended_; }
  /// After End: one line telling which preferences could not be saved, where
  /// and why; empty when every change was saved.
  const std::string& SaveFailure() const { return saveFailure_; }
  /// The exit status of a program whose session ran but left some of its
  /// preference changes off the disk (SaveFailure is not empty).
  static constexpr int PreferencesNotSaved = 3;

  /// The status bar's combo, or null before the module made one.
  const ZEQAfrComboWrapper* Combo() const;
  /// The current window's name, empty when none is open.
  std::string CurrentWindowName() const;
  /// The open windows' names, sorted.
  std::vector<std::string> WindowNames() const;
  bool IsLoaded() const { return loader_.IsLoaded(); }
  bool IsStarted() const { return addin_ != nullptr; }

  static const std::vector<CommandHelp>& Commands();

  /// The front end that carries out what a user does with its widgets
  /// (null: the session does it); it must outlive the session's use of it.
  void SetFrontEnd(SessionFrontEnd* frontEnd) { frontEnd_ = frontEnd; }

  // What a front end does for its user, and comes back to from its widgets.
  // Each throws CommandError as Execute does.
  /// Defines component `id`; `type` null for none.
  void DefineComponent(const std::string& id, const std::string& name, const std::string* type,
                       bool alias);
  /// Null for an unknown identifier.
  const ZEQFrmPLMComponent* FindComponent(const std::string& id) const;
  /// Every component's identifier, in the order they were defined.
  const std::vector<std::string>& ComponentIds() const { return componentOrder_; }
  /// Opens window `name` with an editor that has a path and a CSO.
  ZEQFrmWindow* OpenWindow(const std::string& name);
  ZEQFrmWindow* FindWindow(const std::string& name) const;
  void ActivateWindow(ZEQFrmWindow& window);
  void CloseWindow(ZEQFrmWindow& window);
  /// Component and context identifiers, "" for a null entry.
  void SelectComponents(ZEQFrmWindow& window, const std::vector<std::string>& components,
                        const std::vector<std::string>& contexts);
  /// ComboSelected with `line` on the current window's combo header.
  void PickLine(int line);
  /// Starts the impact command on the current window's selection.
  void StartImpact();
  /// Takes in what other programs sharing the settings folder committed to
  /// the history, refreshing the current window's combo with it; true when
  /// it changed. Front ends call it when the history's watcher is ready.
  bool TakeInStoredChanges() { return live_.TakeIn(); }
  /// What follows the other programs' changes to the history.
  LiveHistory& Live() { return live_; }

private:
  using Words = std::vector<JournalWord>;
  struct Selection {
    std::vector<std::string> components; // "" for a null entry
    std::vector<std::string> contexts;
  };

  void Env(const Words& args);
  void Prefs(const Words& args);
  void Message(const Words& args);
  void Icon(const Words& args);
  void Load(const Words& args);
  void Start(const Words& args);
  void Component(const Words& args);
  void Window(const Words& args);
  void Select(const Words& args);
  void Refresh(const Words& args);
  void Pick(const Words& args);
  void SaveAfterPick();
  void Impact(const Words& args);
  void PrintCombo(const Words& args);
  void Wait(const Words& args);
  /// The texts of the combo's lines, as the front end shows them.
  std::vector<std::string> ComboTexts();

  /// The header `refresh` and `pick` act on: the combo header copy of the
  /// current window, else the one constructed by identifier.
  ZEQAfrBottomToolbarHeader* ComboHeader() const;
  ZEQFrmWindow* OpenWindowWith(const std::string& name, bool withEditor,
                               ZEQFrmEditor::TopElement top, bool withCso);
  ZEQFrmWindow* WindowNamed(const JournalWord& word) const;
  ZEQFrmPLMComponent* ComponentNamed(const std::string& id) const;
  /// Runs `action` on the repository whether or not the module may see it.
  template <class Action> void WithRepository(Action action);
  /// The frame's launcher: starts the command `header` names.
  int Launch(ZEQCommandHeader& header);

  /// `plain` in a journal; with the guide on, `guided` instead.
  std::string Hint(const std::string& plain, const std::string& guided) const;
  void Note(const std::string& text);
  /// With the guide on, " (WHAT: the names)" for an error about an unknown one.
  std::string Known(const char* what, const std::vector<std::string>& names) const;

  Options options_;
  bool clearLineAtStart_ = false;
  std::ostream& out_;
  std::ostream& err_;
  ModuleLoader loader_;
  CommandLauncher launcher_;
  std::string launchError_;
  ZEQIAfrStatusBarAddin* addin_ = nullptr;
  bool prefsOn_ = true;
  std::map<std::string, ZEQFrmPLMComponent*> components_; // one reference each
  std::vector<std::string> componentOrder_;
  SessionFrontEnd* frontEnd_ = nullptr;
  std::map<std::string, Selection> selections_; // by window name
  bool ended_ = false;
  std::string saveFailure_;
  LiveHistory live_;
};

#endif
