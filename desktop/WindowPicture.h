// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_WINDOW_PICTURE_H
#define ZEQ_DESKTOP_WINDOW_PICTURE_H

#include <QPixmap>

class QWidget;

/// A picture of a window as it is drawn, with a drop-down that is open over
/// it (a window of its own) drawn in, the picture grown to hold it.
class WindowPicture {
public:
  /// `popup` null, or not shown: the window alone.
  static QPixmap Of(QWidget& window, QWidget* popup);
};

#endif
