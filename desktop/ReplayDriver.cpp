// SPDX-License-Identifier: Apache-2.0
#include "ReplayDriver.h"

#include "CommandError.h"
#include "DocumentWindow.h"
#include "HistoryFollower.h"
#include "HostSession.h"
#include "ImpactComboModel.h"
#include "MainWindow.h"

#include <QComboBox>
#include <QEventLoop>
#include <QMdiArea>
#include <QTimer>

#include <utility>

template <class Input> void ReplayDriver::Send(Input input) {
  QString error;
  auto shown = [&error](const QString&, const QString& text) {
    if (error.isEmpty())
      error = text;
  };
  // The window's own way of showing errors comes back however the input ends.
  struct Restore {
    MainWindow& window;
    decltype(window.showError) kept;
    ~Restore() { window.showError = std::move(kept); }
  } restore{window_, std::exchange(window_.showError, shown)};
  input();
  if (!error.isEmpty())
    throw CommandError(error.toStdString());
}

void ReplayDriver::ActivateWindow(const std::string& window) {
  DocumentWindow* document = window_.Document(window);
  // The area tells the window of a change only: a window it shows already,
  // or one the frame has current already, is activated in the frame directly.
  const bool moves = document && window_.Area()->activeSubWindow() != document &&
                     session_.CurrentWindowName() != window;
  if (moves)
    Send([&] { window_.Area()->setActiveSubWindow(document); });
  if (!moves || session_.CurrentWindowName() != window)
    session_.ActivateWindow(window);
  window_.SyncCombo();
}

void ReplayDriver::CloseWindow(const std::string& window) {
  if (DocumentWindow* document = window_.Document(window)) {
    Send([&] { document->close(); });
    return;
  }
  session_.CloseWindow(window);
  window_.SyncCombo();
}

void ReplayDriver::Select(const std::string& window, const std::vector<std::string>& components,
                          const std::vector<std::string>& contexts) {
  DocumentWindow* document = window_.Document(window);
  if (document && document->Holds(components, contexts)) {
    // One selection, as one Ctrl-click after another makes it, told once.
    document->SelectItems(components, contexts);
    Send([&] { document->onUserSelection(*document); });
    return;
  }
  // Null entries, or components the tree does not hold where the journal
  // puts them.
  if (document)
    document->ClearSelectionQuietly();
  session_.Select(window, components, contexts);
  window_.SyncCombo();
}

void ReplayDriver::Pick(int line) {
  window_.SyncCombo();
  QComboBox* combo = window_.Combo();
  Send([&] {
    combo->setCurrentIndex(line);
    emit combo->activated(line);
  });
}

ComboView ReplayDriver::ShownCombo() {
  window_.SyncCombo();
  const QComboBox* combo = window_.Combo();
  ComboView shown;
  for (int i = 0; i < combo->count(); ++i) {
    const QString text = combo->itemData(i, ImpactComboModel::LineTextRole).toString();
    shown.lines.push_back(
        {ZEQUnicodeString(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                                         static_cast<std::size_t>(text.size()))),
         combo->itemData(i, ImpactComboModel::HasIconRole).toBool()
             ? ComboView::IconNamed(
                   combo->itemData(i, ImpactComboModel::IconNameRole).toString().toStdString())
             : nullptr});
  }
  shown.selected = combo->currentIndex();
  return shown;
}

void ReplayDriver::WaitForChange(int milliseconds) {
  HistoryFollower& follower = window_.Follower();
  follower.Follow();
  if (follower.Look())
    return;
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  QObject::connect(&follower, &HistoryFollower::TookIn, &loop, &QEventLoop::quit);
  loop.exec();
}
