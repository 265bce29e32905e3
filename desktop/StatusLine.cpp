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
// A cut's end without the punctuation that led to what is cut off.
QString Trimmed(QString cut) {
  while (cut.endsWith(' ') || cut.endsWith(',') || cut.endsWith(';') || cut.endsWith(':'))
    cut.chop(1);
  return cut;
}

// Where the first word that is a path starts in the words joined by
// spaces; -1 when none is.
qsizetype FirstPathStart(const QStringList& words) {
  qsizetype at = 0;
  for (const QString& word : words) {
    if (word.contains('/'))
      return at;
    at += word.size() + 1;
  }
  return -1;
}

// `before` and as much of `path` as fits after it in `width`, the path
// shortened in its middle, and "…" for what is cut off after it.
QString WithShortPath(const QString& before, const QString& path, const QFontMetrics& metrics,
                      int width) {
  const int room = width - metrics.horizontalAdvance(before + Ellipsis);
  const QString kept = Trimmed(path);
  if (room <= metrics.horizontalAdvance(QString(Ellipsis) + Ellipsis))
    return Trimmed(before) + Ellipsis;
  return before + metrics.elidedText(kept, Qt::ElideMiddle, room) + Ellipsis;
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
  // What failed is said before its file: a cut inside the first path keeps
  // the path, its name shortened in the middle, rather than end before it.
  const qsizetype path = FirstPathStart(words);
  const qsizetype pathEnd = path < 0 ? -1 : shown.indexOf(' ', path);
  if (path > 0 && cut.size() < (pathEnd < 0 ? shown.size() : pathEnd))
    return WithShortPath(shown.left(path), shown.mid(path, pathEnd - path), metrics, width);
  // Back to the end of a word, when there is one to end at.
  const qsizetype space = cut.lastIndexOf(' ');
  if (space > 0 && cut.size() < shown.size() && !shown.at(cut.size()).isSpace())
    cut.truncate(space);
  return Trimmed(cut) + Ellipsis;
}

void StatusLine::Layout() {
  const QString& whole = message_.isEmpty() ? idle_ : message_;
  const QMargins margins = contentsMargins();
  setText(Shortened(whole, fontMetrics(), width() - margins.left() - margins.right()));
  setToolTip(Homely(whole) == text() ? QString() : whole);
  setAccessibleName(whole);
}
