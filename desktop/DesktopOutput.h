// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_DESKTOP_OUTPUT_H
#define ZEQ_DESKTOP_DESKTOP_OUTPUT_H

#include "SessionOutput.h"

#include <functional>
#include <ostream>
#include <string>

/// Where the desktop puts the session's words. Replaying a journal, the
/// transcript (`transcript`) gets what the journal asked for, the reports
/// and the notes, and the report panel the impact command's reports; with
/// the user at the window the panel gets the reports and the warnings.
/// Warnings always go to `err` as well.
class DesktopOutput : public SessionOutput {
public:
  /// `transcript` null: no journal is replayed.
  DesktopOutput(std::ostream* transcript, std::ostream& err) : transcript_(transcript), err_(err) {}

  /// Receives each line for the report panel, without its line end.
  std::function<void(const std::string& line)> toPanel;

  void Result(const std::string& lines) override;
  void Report(const std::string& line) override;
  void Warning(const std::string& line) override;
  void Note(const std::string& line) override;

private:
  void Panel(const std::string& lines);

  std::ostream* transcript_;
  std::ostream& err_;
};

#endif
