// SPDX-License-Identifier: Apache-2.0
#include "DesktopOutput.h"

namespace {
// Sends the session's words to a transcript stream, an error stream and, line by line through Qt
// signals, a report panel. Whether `transcript_` is null decides the way: results and notes are
// dropped without it, while reports reach the panel in both cases.
const char* const WarningSign = "zeq-desktop: warning: ";
} // namespace

void DesktopOutput::Lines(const std::string& lines, void (DesktopOutput::*signal)(const QString&)) {
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find('\n', start);
    // Without a last line end `end` is npos and substr stops at the end of the text: "a\nb" gives
    // "a" and "b".
    emit(this->*signal)(QString::fromStdString(lines.substr(start, end - start)));
    start = end == std::string::npos ? lines.size() : end + 1;
  }
}

void DesktopOutput::Result(const std::string& lines) {
  if (transcript_)
    *transcript_ << lines;
}

void DesktopOutput::Report(const std::string& line) {
  if (transcript_)
    *transcript_ << line;
  Lines(line, &DesktopOutput::Reported);
}

void DesktopOutput::Warning(const std::string& line) {
  err_ << WarningSign << line;
  // Replaying, the panel is the transcript's: a warning stays on err.
  if (!transcript_)
    Lines(WarningSign + line, &DesktopOutput::Warned);
}

void DesktopOutput::Note(const std::string& line) {
  if (transcript_)
    *transcript_ << "note: " << line;
}
