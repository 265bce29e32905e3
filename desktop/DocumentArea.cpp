// SPDX-License-Identifier: Apache-2.0
#include "DocumentArea.h"

#include "DesktopTexts.h"

#include <QMdiSubWindow>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

// Shows a hint while it has no document windows, and lays out new ones in steps. The constructor
// stores the hint and calls Follow, which sets or clears the accessible description and asks for a
// repaint; paintEvent tests the same list of windows, so both agree. Place does not call Follow
// itself.
DocumentArea::DocumentArea(QWidget* parent)
    : QMdiArea(parent),
      hint_(DesktopTexts::Text("Area.Hint", "Open a product with File, Open product (Ctrl+O), "
                                            "or drop its file here.")) {
  setObjectName("DocumentArea");
  setActivationOrder(QMdiArea::ActivationHistoryOrder);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setAccessibleName(DesktopTexts::Text("Area.Name", "Documents"));
  // The theme's own colours, which its high-contrast forms keep apart.
  setBackground(palette().brush(QPalette::Mid));
  Follow();
}

void DocumentArea::Follow() {
  setAccessibleDescription(subWindowList().isEmpty() ? hint_ : QString());
  viewport()->update();
}

void DocumentArea::Place(QMdiSubWindow* document) {
  const QSignalBlocker quiet(this);
  addSubWindow(document);
  // So that none hides another's title.
  const QSize room = viewport()->size();
  const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, document) + 4;
  // The steps take up a third of the shorter side at most. With room for 1200 x 800 and a step of
  // 28, `fit` is 9.
  const int fit = std::max(1, std::min(room.width(), room.height()) / 3 / std::max(1, step));
  // The list already holds the new document, hence the minus one; with a `fit` of 9 the tenth
  // starts at the corner again.
  const int place = static_cast<int>((subWindowList().size() - 1) % fit);
  const QSize size(std::max(360, room.width() * 3 / 4), std::max(260, room.height() * 3 / 4));
  // The minimum of 360 x 260 yields to a smaller area, so a document is never larger than the
  // room.
  document->setGeometry(QRect(QPoint(place * step, place * step), size.boundedTo(room)));
  document->show();
  setActiveSubWindow(document);
}

void DocumentArea::paintEvent(QPaintEvent* event) {
  QMdiArea::paintEvent(event);
  if (!subWindowList().isEmpty())
    return;
  // A scroll area's content is drawn on its viewport, not on the area widget itself.
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::WindowText));
  const int margin = fontMetrics().averageCharWidth() * 4;
  painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
                   Qt::AlignCenter | Qt::TextWordWrap, hint_);
}
