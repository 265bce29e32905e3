// SPDX-License-Identifier: Apache-2.0
#include "DocumentArea.h"

#include "DesktopTexts.h"

#include <QMdiSubWindow>
#include <QPainter>

DocumentArea::DocumentArea(QWidget* parent)
    : QMdiArea(parent),
      hint_(DesktopTexts::Text("Area.Hint", "Open a product with File, Open product (Ctrl+O), "
                                            "or drop its file here.")) {
  setObjectName("DocumentArea");
  setAccessibleName(DesktopTexts::Text("Area.Name", "Documents"));
  // The theme's own colours, which its high-contrast forms keep apart.
  setBackground(palette().brush(QPalette::Mid));
  Follow();
}

void DocumentArea::Follow() {
  setAccessibleDescription(subWindowList().isEmpty() ? hint_ : QString());
  viewport()->update();
}

void DocumentArea::paintEvent(QPaintEvent* event) {
  QMdiArea::paintEvent(event);
  if (!subWindowList().isEmpty())
    return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::WindowText));
  const int margin = fontMetrics().averageCharWidth() * 4;
  painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
                   Qt::AlignCenter | Qt::TextWordWrap, hint_);
}
