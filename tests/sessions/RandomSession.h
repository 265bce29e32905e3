// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TESTS_RANDOM_SESSION_H
#define ZEQ_TESTS_RANDOM_SESSION_H

#include "ImpactTool.h"
#include "LeakCheck.h"
#include "ScopedEnv.h"
#include "SessionChoices.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ZEQFrmPLMComponent;
class ZEQFrmWindow;
class ZEQSysPreferenceRepository;

namespace zeq_test {

/// A host session made of random steps: windows opened, activated and
/// closed; selections of components and contexts of every type, with odd
/// names and null entries; refreshes and picks of any line; the repository
/// appearing, refusing and disappearing; history written by an outside
/// writer with separators at odd places. After each step it checks:
///  - with the clear-history line enabled, lines 0 and 1 are its text and " ";
///  - the selected line exists and is the summary line;
///  - the summary lines come first and are never empty, the history lines
///    follow them;
///  - the history lines are exactly what the stored history gives now, as
///    far as the module may read it, when the step set "LoadingStatus" from
///    0 to 1 (a refresh placed them); otherwise that, or the lines the combo
///    showed after the step before, or none at all on a combo that is new or
///    was just emptied by the clear-history line;
///  - every reference handed out is released: a component is held exactly
///    by the selections of open editors.
/// The host is reset when the session is destroyed; Finish then checks
/// that nothing outlived it.
class RandomSession {
public:
  /// `outsideText`: lines of outside text to draw names from.
  RandomSession(SessionChoices& choices, const std::vector<std::string>& outsideText);
  ~RandomSession();
  RandomSession(const RandomSession&) = delete;
  RandomSession& operator=(const RandomSession&) = delete;

  /// Runs one random step and checks the invariants; false when one failed.
  bool Step();
  /// Ends the session: destroys what the host owns and checks for leaks.
  bool Finish();

  /// What went wrong, with the steps that led there.
  std::string Report() const;
  int Steps() const { return steps_; }

private:
  void OpenWindow();
  void ActivateWindow();
  void CloseWindow();
  void SelectSome();
  void Refresh();
  void PickLine();
  void ChangeRepository();
  void WriteHistory();
  void Reinstall();
  void ToggleFrame();

  ZEQFrmWindow* RandomWindow();
  ZEQFrmPLMComponent* RandomEntry();
  std::string RandomName();
  std::string RandomHistoryValue(bool types);

  void Check();
  void CheckCombo();
  void CheckReferences();
  void Fail(const std::string& what);
  /// The history lines that the stored history gives now.
  std::vector<std::string> HistoryLinesOfStoredValue() const;
  /// "LoadingStatus" as stored, or -1.
  int StoredLoadingStatus() const;

  SessionChoices& choices_;
  std::vector<std::string> outsideText_;
  std::unique_ptr<ScopedEnv> env_;
  std::unique_ptr<LeakCheck> leaks_;
  std::unique_ptr<ImpactTool> tool_;
  bool clearHistory_ = false;
  ZEQSysPreferenceRepository* repository_ = nullptr;
  std::vector<ZEQFrmPLMComponent*> pool_;
  struct Window {
    ZEQFrmWindow* window;
    std::vector<ZEQFrmPLMComponent*> selected; // components and contexts
  };
  std::vector<Window> windows_;
  int windowCounter_ = 0;
  // What the last check saw, and what the module may read of the repository.
  std::vector<std::string> shownHistory_;
  const void* shownCombo_ = nullptr;
  bool comboEmptied_ = false;
  int loadingBefore_ = -1; // "LoadingStatus" as stored before the step
  bool available_ = true;
  bool readsRefused_ = false;
  bool writesRefused_ = false;
  // A prompt flag that the repository did not take (writes refused, or no
  // repository) can say that line 0 holds a summary when it holds the top
  // history line: the next refresh then removes that line, as it should.
  bool promptMayBeStale_ = false;
  std::vector<std::string> log_;
  std::vector<std::string> failures_;
  int steps_ = 0;
};

/// The lines of the decoder stress file, or a few stand-ins when it is not
/// where the build says.
std::vector<std::string> OutsideTextLines();

} // namespace zeq_test

#endif
