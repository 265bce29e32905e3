// SPDX-License-Identifier: Apache-2.0
#include "ImpactComboBox.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

ImpactComboBox::ImpactComboBox(QWidget* parent) : QComboBox(parent) {
  // Only the open list calls activated once the closed box's own ways are
  // taken away below.
  connect(this, &QComboBox::activated, this, &ImpactComboBox::Chosen);
  connect(this, &QComboBox::currentIndexChanged, this, &ImpactComboBox::UpdateToolTip);
  connect(this, &QComboBox::currentTextChanged, this, &ImpactComboBox::UpdateToolTip);
}

void ImpactComboBox::Choose(int line) {
  setCurrentIndex(line);
  emit Chosen(line);
}

void ImpactComboBox::SetIdle(bool idle) {
  idle_ = idle;
  setEnabled(!idle);
  update();
}

void ImpactComboBox::SetDescription(const QString& description) {
  description_ = description;
  setAccessibleDescription(description);
  UpdateToolTip();
}

void ImpactComboBox::UpdateToolTip() {
  const QString text = currentText();
  setToolTip(text.trimmed().isEmpty() ? description_ : text + "\n\n" + description_);
}

void ImpactComboBox::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  bool steps = false;
  switch (event->key()) {
  case Qt::Key_Up:
  case Qt::Key_Down:
    // Alt with an arrow opens or closes the list, as the box does itself.
    steps = !(modifiers & Qt::AltModifier);
    break;
  case Qt::Key_Home:
  case Qt::Key_End:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
    steps = true;
    break;
  default: {
    const QString text = event->text();
    // Typing a name: the box would choose the first line that starts so.
    steps = !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() &&
            !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  }
  }
  if (!steps || count() == 0) {
    QComboBox::keyPressEvent(event);
    return;
  }
  showPopup();
  QAbstractItemView* list = view();
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || !event->text().isEmpty()) {
    // The list opens on the current line; the first arrow stays there, as
    // in a menu, so that one press does not pass a line by.
    if (!event->text().isEmpty())
      list->keyboardSearch(event->text());
    event->accept();
    return;
  }
  QKeyEvent forwarded(event->type(), event->key(), modifiers, event->text());
  QCoreApplication::sendEvent(list, &forwarded);
  event->accept();
}

void ImpactComboBox::wheelEvent(QWheelEvent* event) {
  // The wheel scrolls what is under it, never changes a line by itself.
  event->ignore();
}

void ImpactComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  int room = field.width();
  if (!option.currentIcon.isNull())
    room -= option.iconSize.width() + 4;
  option.currentText =
      idle_ ? QString() : fontMetrics().elidedText(option.currentText, Qt::ElideRight, room);
  if (idle_)
    option.currentIcon = QIcon();
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
