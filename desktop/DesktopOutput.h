// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_DESKTOP_OUTPUT_H
#define ZEQ_DESKTOP_DESKTOP_OUTPUT_H

#include "SessionOutput.h"

#include <QObject>
#include <QString>

#include <ostream>
#include <string>

/// Where the desktop puts the session's words. Replaying a journal, the
/// transcript (`transcript`) gets what the journal asked for, the reports
/// and the notes, and the report panel the impact command's reports; with
/// the user at the window the panel gets the reports and the warnings.
/// Warnings always go to `err` as well.
class DesktopOutput : public QObject, public SessionOutput {
  Q_OBJECT
public:
  /// `transcript` null: no journal is replayed.
  DesktopOutput(std::ostream* transcript, std::ostream& err) : transcript_(transcript), err_(err) {}

  void Result(const std::string& lines) override;
  void Report(const std::string& line) override;
  void Warning(const std::string& line) override;
  void Note(const std::string& line) override;

signals:
  /// Each line the impact command reports, without its line end.
  void Reported(const QString& line);
  /// Each warning line for the report panel, signed, without its line end.
  void Warned(const QString& line);

private:
  /// Each line of `lines` to `signal`.
  void Lines(const std::string& lines, void (DesktopOutput::*signal)(const QString&));

  std::ostream* transcript_;
  std::ostream& err_;
};

#endif
