// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_KEY_WAIT_SIGNAL_H
#define ZEQ_HOST_KEY_WAIT_SIGNAL_H

#include <csignal>

/// A signal the shell takes only while it waits for a key: blocked
/// everywhere else, so that it is never lost between a check and the wait
/// and never cuts a command short, and caught by a handler of the shell's
/// (libedit's own handlers are off).
class KeyWaitSignal {
public:
  /// Blocks `number`, lets it in through `keyWaitMask` (the signal mask of
  /// the wait for a key) and catches it with `handler`.
  KeyWaitSignal(int number, void (*handler)(int), sigset_t& keyWaitMask);
  /// The handler as it was, and the signal blocked only if it was before.
  ~KeyWaitSignal();
  KeyWaitSignal(const KeyWaitSignal&) = delete;
  KeyWaitSignal& operator=(const KeyWaitSignal&) = delete;

private:
  int number_;
  struct sigaction previous_;
  bool wasBlocked_ = false;
};

#endif
