// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_REPLAY_DRIVER_H
#define ZEQ_DESKTOP_REPLAY_DRIVER_H

#include "SessionFrontEnd.h"

class HostSession;
class MainWindow;

/// Replays a journal through the widgets: what a line does that a user
/// would do with the window is done to the window's widgets, as a test
/// drives them, so that the window calls the session as it does for its
/// user. An error the window would show the user fails the line instead.
class ReplayDriver : public SessionFrontEnd {
public:
  ReplayDriver(HostSession& session, MainWindow& window) : session_(session), window_(window) {}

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
  /// What the status bar's combo box holds.
  ComboView ShownCombo() override;
  /// Runs the window's event loop, which takes in what other programs
  /// record as it does while the window is idle.
  void WaitForChange(int milliseconds) override;

private:
  /// Runs `input`; the first error the window showed for it is thrown.
  template <class Input> void Send(Input input);

  HostSession& session_;
  MainWindow& window_;
};

#endif
