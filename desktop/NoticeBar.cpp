// SPDX-License-Identifier: Apache-2.0
#include "NoticeBar.h"

#include "DesktopTexts.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

// Builds a framed bar with selectable, word-wrapped text beside a close button. The bar starts
// hidden: Show() replaces the whole text and makes it visible, while the button only hides it, so
// Text() still gives the last notice afterwards. The text is plain, so markup in a line shows as
// typed.
NoticeBar::NoticeBar(QWidget* parent)
    : QFrame(parent), text_(new QLabel(this)), close_(new QToolButton(this)) {
  setObjectName("NoticeBar");
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::ToolTipBase);
  text_->setObjectName("NoticeText");
  text_->setForegroundRole(QPalette::ToolTipText);
  text_->setWordWrap(true);
  text_->setTextFormat(Qt::PlainText);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  close_->setObjectName("NoticeClose");
  close_->setAutoRaise(true);
  close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close_->setToolTip(DesktopTexts::Text("Notice.Close", "Close this notice"));
  close_->setAccessibleName(close_->toolTip());
  connect(close_, &QToolButton::clicked, this, &QWidget::hide);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(text_, 1);
  layout->addWidget(close_, 0, Qt::AlignTop);
  hide();
}

void NoticeBar::Show(const QString& heading, const QStringList& lines) {
  QStringList shown{heading};
  const QString home = QDir::homePath();
  for (QString line : lines) {
    // A home of "/" is skipped, as the search would be for "//". With /home/u, "/home/u/a.json"
    // shows as "~/a.json".
    if (home.size() > 1)
      line.replace(home + '/', QStringLiteral("~/"));
    shown << QStringLiteral("\u2022 ") + line;
  }
  text_->setText(shown.join('\n'));
  setAccessibleName(heading);
  // The loop changed copies, so this keeps full paths without bullets.
  setAccessibleDescription(lines.join('\n'));
  show();
}

QString NoticeBar::Text() const {
  return text_->text();
}
