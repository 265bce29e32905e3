// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_ENDING_SIGNALS_H
#define ZEQ_HOST_ENDING_SIGNALS_H

#include <termios.h>

/// The signals that end zeq-host (Ctrl-C outside the shell's prompt, a
/// kill, a hang-up) end it as they would, but first write out what the
/// standard output holds and put the terminal back as the shell found it.
/// A closed standard output is a write that fails, told as every failed
/// write is, not a signal that ends the program without a word.
class EndingSignals {
public:
  /// Installs the handlers, and ignores SIGPIPE. Once, at the start.
  static void Install();

  /// The terminal's settings to put back should a signal end the program
  /// while the shell has changed them; Forget when they need it no more.
  static void RestoreOnEnd(int fd, const termios& settings);
  static void Forget();
};

#endif
