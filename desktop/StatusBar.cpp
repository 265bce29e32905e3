// SPDX-License-Identifier: Apache-2.0
#include "StatusBar.h"

#include "StatusLine.h"

#include <QPainter>
#include <QStyleOption>

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent), line_(new StatusLine(this)) {
  // A permanent widget, first and stretching: the room left of the others.
  addPermanentWidget(line_, 1);
  connect(this, &QStatusBar::messageChanged, line_, &StatusLine::Show);
}

void StatusBar::paintEvent(QPaintEvent*) {
  // What QStatusBar draws but the message, which the line draws.
  QPainter painter(this);
  QStyleOption option;
  option.initFrom(this);
  style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
  for (const QObject* child : children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    if (!widget || !widget->isVisible() || widget->isWindow())
      continue;
    option.rect = widget->geometry().adjusted(-1, -1, 1, 1);
    style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &option, &painter, widget);
  }
}
