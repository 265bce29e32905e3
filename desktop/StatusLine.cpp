// SPDX-License-Identifier: Apache-2.0
#include "StatusLine.h"

#include <QDir>
#include <QFontMetrics>

namespace {
const QChar Ellipsis(0x2026);

// Paths below the home folder, as a user writes them.
QString Homely(QString text) {
  const QString home = QDir::homePath();
  if (home.size() > 1)
    text.replace(home + '/', QStringLiteral("~/"));
  return text;
}
} // namespace

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
  setObjectName("StatusLine");
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The gap before the "Impact:" label, as between any two of its widgets.
  setContentsMargins(2, 0, fontMetrics().averageCharWidth() * 2, 0);
}

QSize StatusLine::minimumSizeHint() const {
  return QSize(0, QLabel::minimumSizeHint().height());
}

void StatusLine::Show(const QString& message) {
  message_ = message;
  Layout();
}

void StatusLine::SetIdleText(const QString& text) {
  idle_ = text;
  Layout();
}

void StatusLine::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Layout();
}

QString StatusLine::Shortened(const QString& text, const QFontMetrics& metrics, int width) {
  QString shown = Homely(text);
  if (metrics.horizontalAdvance(shown) <= width)
    return shown;
  // Paths first, to their first folder and their name: "~/a/…/file".
  QStringList words = shown.split(' ');
  for (QString& word : words) {
    const QStringList parts = word.split('/');
    if (parts.size() > 3)
      word = parts.first() + '/' + parts.at(1) + '/' + Ellipsis + '/' + parts.last();
  }
  shown = words.join(' ');
  if (metrics.horizontalAdvance(shown) <= width)
    return shown;
  // Then to their name alone: "…/file".
  for (QString& word : words)
    if (word.contains(Ellipsis) && word.contains('/'))
      word = QString(Ellipsis) + '/' + word.section('/', -1);
  shown = words.join(' ');
  if (metrics.horizontalAdvance(shown) <= width)
    return shown;
  QString cut = metrics.elidedText(shown, Qt::ElideRight, width);
  if (cut.endsWith(Ellipsis))
    cut.chop(1);
  // Back to the end of a word, when there is one to end at.
  const qsizetype space = cut.lastIndexOf(' ');
  if (space > 0 && cut.size() < shown.size() && !shown.at(cut.size()).isSpace())
    cut.truncate(space);
  while (cut.endsWith(' ') || cut.endsWith(',') || cut.endsWith(';') || cut.endsWith(':'))
    cut.chop(1);
  return cut + Ellipsis;
}

void StatusLine::Layout() {
  const QString& whole = message_.isEmpty() ? idle_ : message_;
  const QMargins margins = contentsMargins();
  setText(Shortened(whole, fontMetrics(), width() - margins.left() - margins.right()));
  setToolTip(Homely(whole) == text() ? QString() : whole);
  setAccessibleName(whole);
}
