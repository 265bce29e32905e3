// SPDX-License-Identifier: Apache-2.0
#include "TabOrder.h"

#include <QMdiSubWindow>
#include <QWidget>

// Walks the focus chain from `from` until a widget passes the tests, and focuses it; coming round
// to `from` again ends the walk with false.
bool TabOrder::Move(QWidget* from, bool next) {
  QWidget* top = from->window();
  for (QWidget* widget = from;
       (widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain()) != from;) {
    if (widget->window() != top || !(widget->focusPolicy() & Qt::TabFocus) ||
        !widget->isVisibleTo(top) || !widget->isEnabled() || qobject_cast<QMdiSubWindow*>(widget) ||
        widget->focusProxy())
      continue;
    widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  return false;
}
