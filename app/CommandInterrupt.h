// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_COMMAND_INTERRUPT_H
#define ZEQ_HOST_COMMAND_INTERRUPT_H

#include <string>

/// Ctrl-C while a shell command runs on a terminal. The shell keeps SIGINT
/// blocked outside its wait for a key, so a Ctrl-C typed during a command
/// stays pending instead of ending the program; the waits a command can
/// spend long in (another program's lock on the preferences) ask here
/// between their steps, take the pending Ctrl-C and give up, so the command
/// goes on at once without what it waited for. One per process at a time:
/// it is the preference wait hook while it lives.
class CommandInterrupt {
public:
  CommandInterrupt();
  ~CommandInterrupt();
  CommandInterrupt(const CommandInterrupt&) = delete;
  CommandInterrupt& operator=(const CommandInterrupt&) = delete;

  /// Before a command: nothing cancelled yet.
  void Begin();
  /// After a command: a Ctrl-C that came while nothing waited is taken, so
  /// that it does not drop the next line typed. When a wait was cancelled,
  /// one line (without its end) that says for which file, and which changes
  /// are not saved yet; empty when none was.
  std::string End();

private:
  /// Takes a pending SIGINT; false when none is pending.
  static bool TakePending();

  std::string cancelled_;
};

#endif
