// SPDX-License-Identifier: Apache-2.0
#include "WindowPicture.h"

#include <QPainter>
#include <QWidget>

// Grabs the window and, when a separate visible popup is given, paints both onto one transparent
// pixmap that covers the union of their rectangles in window coordinates.
QPixmap WindowPicture::Of(QWidget& window, QWidget* popup) {
  QPixmap picture = window.grab();
  if (!popup || popup == &window || !popup->isVisible())
    return picture;
  // Where the drop-down reaches past the window, the picture grows.
  const QRect own(QPoint(0, 0), picture.size() / picture.devicePixelRatio());
  const QRect list(window.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->size());
  const QRect all = own.united(list);
  QPixmap whole(all.size() * picture.devicePixelRatio());
  whole.setDevicePixelRatio(picture.devicePixelRatio());
  whole.fill(Qt::transparent);
  QPainter painter(&whole);
  // Both are placed from the union's corner: with a list starting at y = -30, the window's picture
  // moves down by 30.
  painter.drawPixmap(own.topLeft() - all.topLeft(), picture);
  painter.drawPixmap(list.topLeft() - all.topLeft(), popup->grab());
  painter.end();
  return whole;
}
