// SPDX-License-Identifier: Apache-2.0
#include "TerminalResize.h"

#include <cstdio>

#include <editline/readline.h>

namespace {
volatile std::sig_atomic_t Resized = 0;

void OnResize(int) {
  Resized = 1;
}
} // namespace

TerminalResize::TerminalResize(sigset_t& keyWaitMask) : signal_(SIGWINCH, OnResize, keyWaitMask) {
  Resized = 0;
}

void TerminalResize::Follow() {
  if (!Resized)
    return;
  Resized = 0;
  rl_resize_terminal();
  // Where the terminal put the old line at the new width is its own affair
  // (some rewrap it, some cut it): the line is drawn again from the start of
  // a fresh one, where the editor knows the cursor to be.
  FILE* out = rl_outstream ? rl_outstream : stdout;
  std::fputs("\r\n", out);
  std::fflush(out);
  rl_forced_update_display();
}
