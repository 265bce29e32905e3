// SPDX-License-Identifier: Apache-2.0
#include "KeyWaitSignal.h"

#include <cstring>

#include <pthread.h>

namespace {
// Blocks one signal for an object's lifetime, opens it in the caller's key-wait mask and installs
// a handler, then restores the handler and the blocking.
sigset_t Only(int number) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, number);
  return set;
}
} // namespace

KeyWaitSignal::KeyWaitSignal(int number, void (*handler)(int), sigset_t& keyWaitMask)
    : number_(number) {
  const sigset_t only = Only(number);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &only, &before);
  wasBlocked_ = sigismember(&before, number) == 1;
  sigdelset(&keyWaitMask, number);
  struct sigaction catcher;
  std::memset(&catcher, 0, sizeof catcher);
  catcher.sa_handler = handler;
  sigemptyset(&catcher.sa_mask);
  sigaction(number, &catcher, &previous_);
}

KeyWaitSignal::~KeyWaitSignal() {
  // The old handler returns before the unblocking, since a signal still pending is delivered at
  // that moment.
  sigaction(number_, &previous_, nullptr);
  if (!wasBlocked_) {
    const sigset_t only = Only(number_);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  }
}
