// SPDX-License-Identifier: Apache-2.0
#include "ReplayDriver.h"

#include "CommandError.h"
#include "MainWindow.h"

#include <QScopedValueRollback>

// Each replayed step runs through Send, which raises sending_, clears error_ and lets the widget
// front end act. The window's ErrorShown signal lands in Shown, which stores the details while the
// flag is up and otherwise prints them. Send then throws a stored error as a CommandError, so an
// error must arrive while the input runs to fail its step.
ReplayDriver::ReplayDriver(HostSession& session, MainWindow& window, std::ostream& err)
    : widgets_(session, window), err_(err) {
  window.SetErrorBoxes(false);
  QObject::connect(&window, &MainWindow::ErrorShown, &window,
                   [this](const QString&, const QString& details) { Shown(details); });
}

void ReplayDriver::Shown(const QString& details) {
  if (!sending_) {
    err_ << "zeq-desktop: error: " << details.toStdString() << '\n';
    return;
  }
  // Later errors of the same input are dropped: after A and then B, Send throws A.
  if (error_.isEmpty())
    error_ = details;
}

template <class Input> void ReplayDriver::Send(Input input) {
  // Scoped: an error the session throws leaves the driver as it was.
  const QScopedValueRollback<bool> sending(sending_, true);
  // Without this, the error of a failed step would fail the next one too.
  error_.clear();
  input();
  if (!error_.isEmpty())
    throw CommandError(error_.toStdString());
}

void ReplayDriver::ActivateWindow(const std::string& window) {
  Send([&] { widgets_.ActivateWindow(window); });
}

void ReplayDriver::CloseWindow(const std::string& window) {
  Send([&] { widgets_.CloseWindow(window); });
}

void ReplayDriver::Select(const std::string& window, const std::vector<std::string>& components,
                          const std::vector<std::string>& contexts) {
  Send([&] { widgets_.Select(window, components, contexts); });
}

void ReplayDriver::Pick(int line) {
  Send([&] { widgets_.Pick(line); });
}

void ReplayDriver::Undo() {
  Send([&] { widgets_.Undo(); });
}
