// SPDX-License-Identifier: Apache-2.0
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

// Runs a program by fork and execv with its standard input and output on two pipes. ReadLine cuts
// what it prints into lines, keeping the surplus in a buffer between calls, while WriteLine feeds
// its input. The destructor closes both pipes, then kills and reaps a child that Wait has not
// reaped yet.
ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  // A child that ended early must fail the test, not kill it.
  signal(SIGPIPE, SIG_IGN);
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0)
    return;
  if (pipe(fromChild) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return;
  }
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    close(toChild[1]);
    close(fromChild[0]);
    execv(args[0], args.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied from
    // the test, and Wait then gives 127.
    _exit(127);
  }
  close(toChild[0]);
  // While this copy of the write end stayed open, ReadLine would never see the end of the output.
  close(fromChild[1]);
  in_ = toChild[1];
  out_ = fromChild[0];
}

ChildProcess::~ChildProcess() {
  if (in_ >= 0)
    close(in_);
  if (out_ >= 0)
    close(out_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    Wait();
  }
}

std::string ChildProcess::ReadLine() {
  for (;;) {
    const std::size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    char buffer[512];
    const ssize_t got = read(out_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      // A last line without a newline is still returned, once; the next call gives an empty
      // string.
      std::string rest;
      rest.swap(buffered_);
      return rest;
    }
    buffered_.append(buffer, static_cast<std::size_t>(got));
  }
}

bool ChildProcess::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  return write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

int ChildProcess::Wait() {
  if (pid_ <= 0)
    return -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      pid_ = -1;
      return -1;
    }
  }
  // A reaped pid may be reused, so it must not be signalled or waited for again.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
