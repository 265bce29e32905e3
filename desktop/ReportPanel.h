// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_REPORT_PANEL_H
#define ZEQ_DESKTOP_REPORT_PANEL_H

#include <QDockWidget>

class QPlainTextEdit;

/// The "Impact report" panel: what the impact command reports, each line as
/// it came on the session's report channel, and the warnings beside it.
class ReportPanel : public QDockWidget {
  Q_OBJECT
public:
  explicit ReportPanel(QWidget* parent = nullptr);

  /// Adds a line as it is.
  void Append(const QString& line);
  /// Adds a line the impact command reported.
  void AppendReport(const QString& line);
  /// How many lines the command has reported so far, and the last of them.
  int ReportCount() const { return reportCount_; }
  const QString& LastReport() const { return lastReport_; }
  QPlainTextEdit* Text() const { return text_; }

private:
  QPlainTextEdit* text_;
  QString lastReport_;
  int reportCount_ = 0;
};

#endif
