// SPDX-License-Identifier: Apache-2.0
#include "ShellFrontEnd.h"

#include "CommandError.h"
#include "HostSession.h"

#include <cerrno>
#include <csignal>

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

void ShellFrontEnd::ActivateWindow(const std::string& window) {
  session_.ActivateWindow(window);
}

void ShellFrontEnd::CloseWindow(const std::string& window) {
  session_.CloseWindow(window);
}

void ShellFrontEnd::Select(const std::string& window, const std::vector<std::string>& components,
                           const std::vector<std::string>& contexts) {
  session_.Select(window, components, contexts);
}

void ShellFrontEnd::Pick(int line) {
  session_.Pick(line);
}

ComboView ShellFrontEnd::ShownCombo() {
  return session_.ShownCombo();
}

void ShellFrontEnd::WaitForChange(int milliseconds) {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  // Readable while a Ctrl-C is pending, one typed before the wait included.
  const int interrupts = signalfd(-1, &interrupt, SFD_CLOEXEC | SFD_NONBLOCK);
  int timeout = milliseconds;
  const int look = session_.StoredChangesWaitMilliseconds();
  if (look >= 0 && (timeout < 0 || look < timeout))
    timeout = look;
  pollfd ready[2] = {{interrupts, POLLIN, 0}, {session_.StoredChangesDescriptor(), POLLIN, 0}};
  int got = 0;
  while ((got = poll(ready, 2, timeout)) < 0 && errno == EINTR) {
  }
  if (got > 0 && ready[0].revents) {
    signalfd_siginfo taken;
    const ssize_t read = ::read(interrupts, &taken, sizeof taken);
    close(interrupts);
    if (read == static_cast<ssize_t>(sizeof taken))
      throw CommandError("the wait was cancelled (Ctrl-C)");
  } else if (interrupts >= 0) {
    close(interrupts);
  }
  session_.WaitForChange(0); // takes in what came, as the session's own wait
}
