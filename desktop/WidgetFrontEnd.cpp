// SPDX-License-Identifier: Apache-2.0
#include "WidgetFrontEnd.h"

#include "CommandError.h"
#include "DocumentWindow.h"
#include "HistoryFollower.h"
#include "HostSession.h"
#include "ImpactComboBox.h"
#include "ImpactComboModel.h"
#include "MainWindow.h"

#include <QAction>
#include <QByteArray>
#include <QEventLoop>
#include <QMdiArea>
#include <QTimer>

// Carries out requests through the main window's widgets, and calls the session itself where no
// widget can take them. Activating, closing or selecting in the session is followed by SyncCombo,
// so that the combo box catches up. Pick and ShownCombo sync before they touch the box instead, so
// that line numbers fit its current contents.
void WidgetFrontEnd::ActivateWindow(const std::string& window) {
  DocumentWindow* document = window_.Document(window);
  // The area tells the window of a change only: a window it shows already,
  // or one the frame has current already, is activated in the frame directly.
  const bool moves = document && window_.Area()->activeSubWindow() != document &&
                     session_.CurrentWindowName() != window;
  if (moves)
    window_.Area()->setActiveSubWindow(document);
  // Asked again after the move, which may have left another window current in the session. A name
  // without a document also comes here, as `moves` is then false.
  if (!moves || session_.CurrentWindowName() != window)
    session_.ActivateWindow(window);
  window_.SyncCombo();
}

void WidgetFrontEnd::CloseWindow(const std::string& window) {
  if (DocumentWindow* document = window_.Document(window)) {
    document->close();
    return;
  }
  session_.CloseWindow(window);
  window_.SyncCombo();
}

void WidgetFrontEnd::Select(const std::string& window, const std::vector<std::string>& components,
                            const std::vector<std::string>& contexts) {
  DocumentWindow* document = window_.Document(window);
  if (document && document->Holds(components, contexts)) {
    document->SelectAsUser(components, contexts);
    return;
  }
  // Null entries, or components the tree does not hold where they are asked.
  if (document)
    document->ClearSelectionQuietly();
  session_.Select(window, components, contexts);
  window_.SyncCombo();
}

void WidgetFrontEnd::Pick(int line) {
  window_.SyncCombo();
  window_.Combo()->Choose(line);
}

void WidgetFrontEnd::Undo() {
  // With nothing to undo the session says why.
  if (session_.ClearedCount() == 0)
    session_.UndoClear();
  // Reached after UndoClear too; a disabled QAction ignores the trigger.
  window_.UndoClearAction()->trigger();
}

ComboView WidgetFrontEnd::ShownCombo() {
  window_.SyncCombo();
  const QComboBox* combo = window_.Combo();
  ComboView shown;
  for (int i = 0; i < combo->count(); ++i) {
    const QString text = combo->itemData(i, ImpactComboModel::LineTextRole).toString();
    // The UTF-16 units are copied by count, so an embedded null does not cut the text.
    shown.lines.push_back(
        {ZEQUnicodeString(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                                         static_cast<std::size_t>(text.size()))),
         combo->itemData(i, ImpactComboModel::HasIconRole).toBool()
             ? ComboView::IconNamed(
                   combo->itemData(i, ImpactComboModel::IconNameRole).toString().toStdString())
             : nullptr});
  }
  // -1 when no line is current.
  shown.selected = combo->currentIndex();
  return shown;
}

void WidgetFrontEnd::WaitForChange(int milliseconds) {
  HistoryFollower& follower = window_.Follower();
  follower.Follow();
  if (follower.Look())
    return;
  QEventLoop loop;
  // The timer and TookIn quit the same loop, so the first of them ends the wait. As the timer's
  // context, the loop takes a pending shot with it when it goes.
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  QObject::connect(&follower, &HistoryFollower::TookIn, &loop, &QEventLoop::quit);
  loop.exec();
}

void WidgetFrontEnd::SetEnvironment(const std::string& name, const std::string* value) {
  // Null removes the variable; an empty string leaves it set.
  if (value)
    qputenv(name.c_str(), QByteArray::fromStdString(*value));
  else
    qunsetenv(name.c_str());
}
