// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_ABOUT_BOX_H
#define ZEQ_DESKTOP_ABOUT_BOX_H

#include <QDialog>

/// What the program is, as desktop programs tell it: name and version, what
/// it is for, copyright, licence, home page and authors, each on a tab of
/// its own.
class AboutBox : public QDialog {
  Q_OBJECT
public:
  /// `storeState` says where the history is kept and how that stands (a
  /// settings server's connection); empty, nothing is said of it.
  explicit AboutBox(QWidget* parent, const QString& storeState = QString());

  /// Shows the box over `parent` until it is closed.
  static void Show(QWidget* parent, const QString& storeState = QString());
};

#endif
