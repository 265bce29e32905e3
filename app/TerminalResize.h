// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_TERMINAL_RESIZE_H
#define ZEQ_HOST_TERMINAL_RESIZE_H

#include "KeyWaitSignal.h"

/// A terminal resized while the shell edits a line. With libedit's own
/// handlers off, SIGWINCH is the shell's: taken in the wait for a key, like
/// Ctrl-C, and told to the line editor there, which learns the new width and
/// draws the line again.
class TerminalResize {
public:
  /// Follows SIGWINCH from now on; `keyWaitMask`, the signal mask of the
  /// wait for a key, is made to let it in.
  explicit TerminalResize(sigset_t& keyWaitMask);

  /// Called in the wait for a key: when the terminal was resized since the
  /// last call, the line editor takes the new size and redraws the line.
  static void Follow();

private:
  KeyWaitSignal signal_;
};

#endif
