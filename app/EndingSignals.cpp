// SPDX-License-Identifier: Apache-2.0
#include "EndingSignals.h"

#include "OutputBuffer.h"

#include <csignal>
#include <cstring>

namespace {
termios Saved;
volatile std::sig_atomic_t SavedFd = -1;

void OnEnd(int number) {
  OutputBuffer::WriteOutFromSignal();
  if (SavedFd >= 0)
    tcsetattr(SavedFd, TCSANOW, &Saved);
  // Ended as the signal ends a program, so that the parent sees which one.
  signal(number, SIG_DFL);
  raise(number);
}
} // namespace

void EndingSignals::Install() {
  signal(SIGPIPE, SIG_IGN);
  struct sigaction ending;
  std::memset(&ending, 0, sizeof ending);
  ending.sa_handler = OnEnd;
  sigemptyset(&ending.sa_mask);
  const int numbers[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int number : numbers)
    sigaddset(&ending.sa_mask, number);
  for (int number : numbers) {
    struct sigaction before;
    // A signal ignored by whoever started the program stays ignored.
    if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
      continue;
    sigaction(number, &ending, nullptr);
  }
}

void EndingSignals::RestoreOnEnd(int fd, const termios& settings) {
  SavedFd = -1;
  Saved = settings;
  SavedFd = fd;
}

void EndingSignals::Forget() {
  SavedFd = -1;
}
