// SPDX-License-Identifier: Apache-2.0
#include "ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void ScreenFit::Fit(QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen || window.isMaximized() || window.isFullScreen())
    return;
  const QRect room = screen->availableGeometry();
  // The frame the window manager adds is known once the window is shown;
  // before, a margin stands for it.
  const QRect inner = window.geometry();
  const QRect outer = window.frameGeometry();
  const QMargins frame =
      window.isVisible() ? QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                    outer.right() - inner.right(), outer.bottom() - inner.bottom())
                         : QMargins(8, 32, 8, 8);
  const QSize most = room.size().shrunkBy(frame);
  const QSize size =
      window.size().boundedTo(most).expandedTo(window.minimumSizeHint().boundedTo(most));
  QRect placed(inner.topLeft(), size);
  const QRect inside = room.marginsRemoved(frame);
  if (placed.right() > inside.right())
    placed.moveRight(inside.right());
  if (placed.bottom() > inside.bottom())
    placed.moveBottom(inside.bottom());
  if (placed.left() < inside.left())
    placed.moveLeft(inside.left());
  if (placed.top() < inside.top())
    placed.moveTop(inside.top());
  // A window that fits stays where it is: moved by its frame's corner, a
  // guessed frame would shift it by the guess's error at every start.
  if (placed != inner)
    window.setGeometry(placed);
}
