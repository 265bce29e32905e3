// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_STATUS_LINE_H
#define ZEQ_DESKTOP_STATUS_LINE_H

#include <QLabel>

/// The status bar's message, drawn where it has room: shortened at a word
/// with "…" rather than cut in one, the home folder written "~", a gap kept
/// before the widgets beside it, and the whole text in its tooltip and for
/// a screen reader. With no message it shows the idle text.
class StatusLine : public QLabel {
  Q_OBJECT
public:
  explicit StatusLine(QWidget* parent = nullptr);

  /// Shows `message`; empty: the idle text.
  void Show(const QString& message);
  /// What shows while there is no message.
  void SetIdleText(const QString& text);
  /// The text as it would be shown in `width` pixels of `metrics`.
  static QString Shortened(const QString& text, const QFontMetrics& metrics, int width);

  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void Layout();

  QString message_;
  QString idle_;
};

#endif
