// SPDX-License-Identifier: Apache-2.0
#include "ReportPanel.h"

#include "DesktopTexts.h"

#include <QPlainTextEdit>

// Builds a dock around a read-only text box; AppendReport counts and remembers a line, then hands
// it to Append, which only adds it.
ReportPanel::ReportPanel(QWidget* parent)
    : QDockWidget(DesktopTexts::Text("Report.Title", "Impact report"), parent),
      text_(new QPlainTextEdit(this)) {
  setObjectName("ImpactReportDock");
  text_->setReadOnly(true);
  text_->setTabChangesFocus(true); // a panel to read, not a trap for Tab
  text_->setObjectName("ImpactReport");
  text_->setAccessibleName(windowTitle());
  setWidget(text_);
}

void ReportPanel::Append(const QString& line) {
  text_->appendPlainText(line);
}

void ReportPanel::AppendReport(const QString& line) {
  // Lines given straight to Append leave the count and the last report unchanged.
  ++reportCount_;
  lastReport_ = line;
  Append(line);
}
