// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SESSION_OUTPUT_H
#define ZEQ_HOST_SESSION_OUTPUT_H

#include <string>

/// Where a session's words go, one channel for each kind, so that a front
/// end places each where it belongs instead of sorting lines by prefix.
/// Every text is one or more whole lines, each ending in '\n'.
class SessionOutput {
public:
  virtual ~SessionOutput() = default;

  /// What a command was asked to print (`combo`, `prefs show`).
  virtual void Result(const std::string& lines) = 0;
  /// What the impact command reports of its work.
  virtual void Report(const std::string& line) = 0;
  /// Something that went wrong and was left out; the session goes on.
  virtual void Warning(const std::string& line) = 0;
  /// For a person reading along: where a command did nothing.
  virtual void Note(const std::string& line) = 0;
};

#endif
