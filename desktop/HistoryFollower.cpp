// SPDX-License-Identifier: Apache-2.0
#include "HistoryFollower.h"

#include "HostSession.h"
#include "StoreWaitIndicator.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>

// Brings changes other programs make to the stored history into the session from the event loop.
// The watcher's descriptor, the single-shot timer and the closing of the drop-down each lead to
// Look, which then sets the timer again from the watcher's wait. Follow has an effect only once
// the session has a watcher.
HistoryFollower::HistoryFollower(HostSession& session, QComboBox& combo, QObject* parent)
    : QObject(parent), session_(session), combo_(combo), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { Look(); });
  combo_.view()->installEventFilter(this);
}

void HistoryFollower::Follow() {
  if (notifier_)
    return;
  const int fd = session_.StoredChangesDescriptor();
  if (fd >= 0) {
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Look(); });
  }
  Look(); // what came before
}

bool HistoryFollower::Look() {
  if (StoreWaitIndicator::Waiting()) {
    // Called from the loop a store's wait runs: the session is busy. Quiet
    // until the wait is over, then look at what came meanwhile.
    timer_->stop();
    if (notifier_)
      notifier_->setEnabled(false);
    StoreWaitIndicator::AfterWait(this, [this] {
      if (notifier_)
        notifier_->setEnabled(true);
      Look();
    });
    return false;
  }
  bool tookIn = false;
  if (combo_.view()->isVisible())
    session_.NoticeStoredChanges(); // read, and kept for when the list closes
  else
    tookIn = session_.TakeInStoredChanges();
  Schedule();
  if (tookIn)
    emit TookIn();
  return tookIn;
}

void HistoryFollower::Schedule() {
  const int wait = session_.StoredChangesWaitMilliseconds();
  if (wait >= 0)
    timer_->start(wait);
  else
    timer_->stop();
}

bool HistoryFollower::eventFilter(QObject* watched, QEvent* event) {
  // Put off to the next turn of the loop, so Look runs after the hide is handled, not inside it.
  if (watched == combo_.view() && event->type() == QEvent::Hide)
    QTimer::singleShot(0, this, [this] { Look(); });
  return QObject::eventFilter(watched, event);
}
