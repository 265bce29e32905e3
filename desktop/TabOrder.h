// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_TAB_ORDER_H
#define ZEQ_DESKTOP_TAB_ORDER_H

class QWidget;

/// Tab and Shift+Tab across the main window and its documents. Qt makes
/// each document, a sub-window, a focus chain of its own and leaves its
/// widgets out of the main window's, so Tab would either go round a tree
/// for ever or never reach it; here both are one chain, in which the
/// documents' frames themselves take no focus.
class TabOrder {
public:
  /// Gives the focus to the widget after (or before) `from` in its window's
  /// chain that takes focus by Tab. False when there is none.
  static bool Move(QWidget* from, bool next);
};

#endif
