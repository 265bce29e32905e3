// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_NOTICE_BAR_H
#define ZEQ_DESKTOP_NOTICE_BAR_H

#include <QFrame>

class QLabel;
class QToolButton;

/// A line above the documents for what the user should know but need not
/// answer (what was found and done at start): shown in the window, without
/// stopping the user, until closed.
class NoticeBar : public QFrame {
  Q_OBJECT
public:
  explicit NoticeBar(QWidget* parent = nullptr);

  /// Shows `heading` and `lines` beneath it.
  void Show(const QString& heading, const QStringList& lines);
  /// What it shows, heading first, one line each.
  QString Text() const;

private:
  QLabel* text_;
  QToolButton* close_;
};

#endif
