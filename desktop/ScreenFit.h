// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_SCREEN_FIT_H
#define ZEQ_DESKTOP_SCREEN_FIT_H

class QWidget;

/// A top-level window kept on the screen it is on: a geometry saved on
/// another screen or at another scale, or a first size larger than this
/// screen, is made to fit, so that its whole window (its status bar too)
/// can be seen.
class ScreenFit {
public:
  /// Shrinks `window` to the screen's free area, less room for the window
  /// manager's frame, and moves it inside; a maximised or full-screen one
  /// is left alone.
  static void Fit(QWidget& window);
};

#endif
