// SPDX-License-Identifier: Apache-2.0
#include "AboutBox.h"

#include "DesktopTexts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#ifndef ZEQ_HOMEPAGE
// Builds a modal dialog from a heading, three tabs of rich text and a Close button. The
// constructor composes the HTML of each tab, with Link and HomePage supplying the anchors, and
// Page wraps it in a label; Show creates the box and runs it. Translated texts and the caller's
// state are escaped before they enter the markup, so a "<" or "&" in them shows as typed.
#define ZEQ_HOMEPAGE "" // the project has no public home unless the build names one
#endif

namespace {
QLabel* Page(const QString& html, const char* name) {
  auto* label = new QLabel(html);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setTextFormat(Qt::RichText);
  // Lets the label open a clicked link itself; without it a click would only emit linkActivated.
  label->setOpenExternalLinks(true);
  label->setTextInteractionFlags(Qt::TextBrowserInteraction);
  label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  label->setMargin(12);
  return label;
}

// One arg() call fills both places marked %1, so the address is the target and the visible text
// alike.
QString Link(const QString& address) {
  return QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped());
}

// Without an address the result is empty, so the page gets no blank paragraph.
QString HomePage() {
  const QString address = QStringLiteral(ZEQ_HOMEPAGE);
  return address.isEmpty() ? QString() : QStringLiteral("<p>%1</p>").arg(Link(address));
}
} // namespace

AboutBox::AboutBox(QWidget* parent, const QString& storeState) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle(DesktopTexts::Text("About.Title", "About ZEQ Desktop"));
  const QString name = QStringLiteral("ZEQ Desktop");
  auto* heading = new QLabel(QStringLiteral("<h2>%1 %2</h2>")
                                 .arg(name, QApplication::applicationVersion().toHtmlEscaped()));
  heading->setObjectName("AboutHeading");
  auto* tabs = new QTabWidget;
  // The four values go in through a single arg() call, which replaces all markers in one pass.
  // Chained calls would take a "%1" inside a translated text or the store state for a marker.
  tabs->addTab(
      Page(QStringLiteral("<p>%1</p><p>%2</p>%3%4")
               .arg(DesktopTexts::Text("About.Description",
                                       "A host for the impact tool: the module's combo in the "
                                       "status bar of a CAD/PLM application's document windows.")
                        .toHtmlEscaped(),
                    QStringLiteral("\u00a9 2026 The ZEQImmToolbarImpact developers"), HomePage(),
                    storeState.isEmpty()
                        ? QString()
                        : QStringLiteral("<p>%1</p>").arg(storeState.toHtmlEscaped())),
           "AboutPage"),
      DesktopTexts::Text("About.About", "&About"));
  tabs->addTab(Page(QStringLiteral("<p><b>The ZEQImmToolbarImpact developers</b></p><p>%1</p>")
                        .arg(DesktopTexts::Text("About.AuthorsText",
                                                "Everyone who wrote, tested and translated it.")
                                 .toHtmlEscaped()),
                    "AuthorsPage"),
               DesktopTexts::Text("About.Authors", "A&uthors"));
  tabs->addTab(Page(QStringLiteral("<p>%1</p><p>%2</p>")
                        .arg(DesktopTexts::Text("About.LicenceText",
                                                "This program is distributed under the terms of "
                                                "the Apache License, Version 2.0.")
                                 .toHtmlEscaped(),
                             Link(QStringLiteral("https://www.apache.org/licenses/LICENSE-2.0"))),
                    "LicencePage"),
               DesktopTexts::Text("About.Licence", "&Licence"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  // Close has the reject role, so the button emits rejected and never accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The widgets are created without a parent; adding them to this layout makes them children of
  // the dialog, which then deletes them.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(tabs);
  layout->addWidget(buttons);
  setMinimumWidth(fontMetrics().averageCharWidth() * 60);
}

void AboutBox::Show(QWidget* parent, const QString& storeState) {
  // exec() blocks until the box is closed, so it can live on the stack.
  AboutBox box(parent, storeState);
  box.exec();
}
