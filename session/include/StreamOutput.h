// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_STREAM_OUTPUT_H
#define ZEQ_HOST_STREAM_OUTPUT_H

#include "SessionOutput.h"

#include <ostream>
#include <string>

/// The session's channels on a terminal's two streams: results, reports
/// and notes ("note: ...") on `out`, warnings on `err` signed with the
/// program's name ("zeq-host: warning: ...").
class StreamOutput : public SessionOutput {
public:
  StreamOutput(std::ostream& out, std::ostream& err, std::string program = "zeq-host")
      : out_(out), err_(err), program_(std::move(program)) {}

  void Result(const std::string& lines) override { out_ << lines; }
  void Report(const std::string& line) override { out_ << line; }
  void Warning(const std::string& line) override { err_ << program_ << ": warning: " << line; }
  void Note(const std::string& line) override { out_ << "note: " << line; }

private:
  std::ostream& out_;
  std::ostream& err_;
  std::string program_;
};

#endif
