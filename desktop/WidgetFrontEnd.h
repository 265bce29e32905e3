// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_WIDGET_FRONT_END_H
#define ZEQ_DESKTOP_WIDGET_FRONT_END_H

#include "SessionFrontEnd.h"

class HostSession;
class MainWindow;

/// What a user does with the window, done to its widgets, so that the
/// window calls the session as it does for its user: the reveal of a
/// picked history line goes through it, and so does a replayed journal.
/// Errors are shown as the window shows them.
class WidgetFrontEnd : public SessionFrontEnd {
public:
  WidgetFrontEnd(HostSession& session, MainWindow& window) : session_(session), window_(window) {}

  /// Through the multi-document area, as a click on the window.
  void ActivateWindow(const std::string& window) override;
  /// Through the document window's close, as its close button.
  void CloseWindow(const std::string& window) override;
  /// Through the tree's selection where the tree holds those items (each
  /// component under its context); otherwise the editor's selection is set
  /// directly.
  void Select(const std::string& window, const std::vector<std::string>& components,
              const std::vector<std::string>& contexts) override;
  /// As a choice from the combo box's list.
  void Pick(int line) override;
  /// As the Undo action.
  void Undo() override;
  /// What the status bar's combo box holds.
  ComboView ShownCombo() override;
  /// Runs the window's event loop, which takes in what other programs
  /// record as it does while the window is idle.
  void WaitForChange(int milliseconds) override;
  /// Through Qt's environment, whose lock the reads of Qt's own threads
  /// take: a setenv beside them could pull a variable from under a read.
  void SetEnvironment(const std::string& name, const std::string* value) override;

private:
  HostSession& session_;
  MainWindow& window_;
};

#endif
