// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_REPLAY_DRIVER_H
#define ZEQ_DESKTOP_REPLAY_DRIVER_H

#include "SessionFrontEnd.h"
#include "WidgetFrontEnd.h"

#include <QString>

#include <ostream>

class HostSession;
class MainWindow;

/// Replays a journal through the widgets: what a line does that a user
/// would do with the window is done to the window's widgets (see
/// WidgetFrontEnd). An error the window shows for a line fails the line
/// instead; one it shows between lines goes to `err`.
class ReplayDriver : public SessionFrontEnd {
public:
  ReplayDriver(HostSession& session, MainWindow& window, std::ostream& err);

  void ActivateWindow(const std::string& window) override;
  void CloseWindow(const std::string& window) override;
  void Select(const std::string& window, const std::vector<std::string>& components,
              const std::vector<std::string>& contexts) override;
  void Pick(int line) override;
  void Undo() override;
  ComboView ShownCombo() override { return widgets_.ShownCombo(); }
  void WaitForChange(int milliseconds) override { widgets_.WaitForChange(milliseconds); }
  void SetEnvironment(const std::string& name, const std::string* value) override {
    widgets_.SetEnvironment(name, value);
  }

private:
  /// Runs `input`; the first error the window showed for it is thrown.
  template <class Input> void Send(Input input);
  void Shown(const QString& details);

  WidgetFrontEnd widgets_;
  std::ostream& err_;
  bool sending_ = false;
  QString error_;
};

#endif
