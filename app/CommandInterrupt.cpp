// SPDX-License-Identifier: Apache-2.0
#include "CommandInterrupt.h"

#include "HostSession.h"
#include "SessionSetup.h"
#include "TextEscaper.h"

#include <csignal>
#include <ctime>

CommandInterrupt::CommandInterrupt() {
  SessionSetup::SetPreferenceWaitHook([this](const StoreWaitProgress& progress) {
    if (!TakePending())
      return true;
    cancelled_ = progress.path;
    return false;
  });
}

CommandInterrupt::~CommandInterrupt() {
  // The hook captured this object's address, so it must not outlive it.
  SessionSetup::SetPreferenceWaitHook(nullptr);
}

void CommandInterrupt::Begin() {
  cancelled_.clear();
}

std::string CommandInterrupt::End() {
  TakePending();
  if (cancelled_.empty())
    return std::string();
  // What the wait was for (read or save) the storage's warning has said; the
  // rest of the command was carried out without it.
  const std::string unsaved = HostSession::UnsavedPreferences();
  return "the wait for " + TextEscaper::EscapeControls(cancelled_) +
         " was cancelled and the command carried out without it; " +
         (unsaved.empty() ? std::string("no change is left unsaved")
                          : "not saved yet: " + unsaved + " (kept, and saved at the next save)");
}

bool CommandInterrupt::TakePending() {
  sigset_t pending;
  if (sigpending(&pending) != 0 || sigismember(&pending, SIGINT) != 1)
    return false;
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  // A zero timeout makes sigtimedwait a poll, which consumes the signal without running its
  // handler.
  const timespec now = {0, 0};
  return sigtimedwait(&interrupt, nullptr, &now) == SIGINT;
}
