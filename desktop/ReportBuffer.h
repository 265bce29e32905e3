// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_REPORT_BUFFER_H
#define ZEQ_DESKTOP_REPORT_BUFFER_H

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

/// The stream the session prints its results on: each character goes on to
/// `echo` when there is one (the transcript of a journal), and each whole
/// line to `onLine` (the report panel).
class ReportBuffer : public std::streambuf {
public:
  explicit ReportBuffer(std::ostream* echo) : echo_(echo) {}

  std::function<void(const std::string& line)> onLine;

protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

private:
  std::ostream* echo_;
  std::string line_;
};

#endif
