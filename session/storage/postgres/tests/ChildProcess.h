// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_TESTS_CHILD_PROCESS_H
#define ZEQ_HOST_TESTS_CHILD_PROCESS_H

#include <string>
#include <vector>

#include <sys/types.h>

/// A program run beside the test, talked to through pipes: the test reads
/// its lines as it prints them and writes lines to it, so that it can wait
/// for a prompt and then let several children go at once.
class ChildProcess {
public:
  /// Starts `argv`; Started() says whether it ran.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  /// The next line it prints, without its end; empty at its end.
  std::string ReadLine();
  bool WriteLine(const std::string& line);
  /// Waits for its end: its exit status, or -1 when a signal ended it.
  int Wait();

private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffered_;
};

#endif
