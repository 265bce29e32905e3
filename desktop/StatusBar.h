// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_STATUS_BAR_H
#define ZEQ_DESKTOP_STATUS_BAR_H

#include <QStatusBar>

class StatusLine;

/// The main window's status bar: its messages (showMessage, as every Qt
/// program sends them) drawn by a StatusLine of their own, which shortens
/// them at a word and keeps them off the widgets beside it, instead of the
/// plain text QStatusBar would cut wherever the room ends.
class StatusBar : public QStatusBar {
  Q_OBJECT
public:
  explicit StatusBar(QWidget* parent = nullptr);

  StatusLine* Line() const { return line_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  StatusLine* line_;
};

#endif
