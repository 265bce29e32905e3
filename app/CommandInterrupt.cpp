// SPDX-License-Identifier: Apache-2.0
#include "CommandInterrupt.h"

#include "SessionSetup.h"

#include <csignal>
#include <ctime>

CommandInterrupt::CommandInterrupt() {
  SessionSetup::SetPreferenceWaitHook(
      [this](const SqlitePreferenceStorage::WaitProgress& progress) {
        if (!TakePending())
          return true;
        cancelled_ = progress.path;
        return false;
      });
}

CommandInterrupt::~CommandInterrupt() {
  SessionSetup::SetPreferenceWaitHook(nullptr);
}

void CommandInterrupt::Begin() {
  cancelled_.clear();
}

std::string CommandInterrupt::End() {
  TakePending();
  return cancelled_;
}

bool CommandInterrupt::TakePending() {
  sigset_t pending;
  if (sigpending(&pending) != 0 || sigismember(&pending, SIGINT) != 1)
    return false;
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  const timespec now = {0, 0};
  return sigtimedwait(&interrupt, nullptr, &now) == SIGINT;
}
