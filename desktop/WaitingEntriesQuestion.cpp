// SPDX-License-Identifier: Apache-2.0
#include "WaitingEntriesQuestion.h"

#include "DesktopTexts.h"
#include "HostSession.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
// How long one retry the user asked for waits for the store at most.
constexpr int RetryMilliseconds = 5000;
} // namespace

// Loops until nothing waits or the user decides. The names are read afresh each round, so a retry
// that writes everything ends the loop without another question, and one that leaves "Valve" of
// "Bolt, Valve" asks again about "Valve" alone.
bool WaitingEntriesQuestion::MayQuit(QWidget& window, HostSession& session) {
  for (;;) {
    const std::string names = session.WaitingEntries();
    if (names.empty())
      return true;
    switch (
        Ask(window, QString::fromStdString(names), QString::fromStdString(session.StoreWhere()))) {
    case Answer::Keep:
      session.KeepWaitingAtEnd();
      return true;
    case Answer::Cancel:
      return false;
    case Answer::Retry:
      // Override cursors stack, so this one needs its restore below, or the wait cursor would
      // still cover the next question.
      QApplication::setOverrideCursor(Qt::WaitCursor);
      // No result is looked at here: WaitingEntries, at the top of the next round, tells whether
      // anything is left.
      session.WriteWaiting(RetryMilliseconds);
      QApplication::restoreOverrideCursor();
      break;
    }
  }
}

WaitingEntriesQuestion::Answer WaitingEntriesQuestion::Ask(QWidget& window, const QString& names,
                                                           const QString& where) {
  QMessageBox box(
      QMessageBox::Question, QStringLiteral("ZEQ Desktop"),
      DesktopTexts::Text("Quit.Waiting",
                         "Another program holds the preferences in /p1, so some "
                         "impact history entries or other preferences are not saved yet.",
                         {where}),
      QMessageBox::NoButton, &window);
  box.setInformativeText(DesktopTexts::Text("Quit.WaitingEntries", "Not saved yet: /p1", {names}));
  QPushButton* retry =
      box.addButton(DesktopTexts::Text("Quit.Retry", "&Wait and Retry"), QMessageBox::AcceptRole);
  QPushButton* keep =
      box.addButton(DesktopTexts::Text("Quit.Keep", "&Quit and Keep Them for the Next Start"),
                    QMessageBox::DestructiveRole);
  box.addButton(QMessageBox::Cancel);
  // Enter picks the retry, which by itself neither quits nor gives up quitting.
  box.setDefaultButton(retry);
  box.setWindowModality(Qt::WindowModal);
  box.exec();
  if (box.clickedButton() == retry)
    return Answer::Retry;
  if (box.clickedButton() == keep)
    return Answer::Keep;
  // Esc and closing the box end here as well as the Cancel button, so the window stays open unless
  // quitting was chosen.
  return Answer::Cancel;
}
