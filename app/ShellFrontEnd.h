// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SHELL_FRONT_END_H
#define ZEQ_HOST_SHELL_FRONT_END_H

#include "SessionFrontEnd.h"

class HostSession;

/// The shell's front end: the session's own, but for a wait for the combo
/// to change (`wait line`), which a Ctrl-C cancels. The shell keeps SIGINT
/// blocked while a command runs, so the wait takes it from the pending ones.
class ShellFrontEnd : public SessionFrontEnd {
public:
  explicit ShellFrontEnd(HostSession& session) : session_(session) {}

  void ActivateWindow(const std::string& window) override;
  void CloseWindow(const std::string& window) override;
  void Select(const std::string& window, const std::vector<std::string>& components,
              const std::vector<std::string>& contexts) override;
  void Pick(int line) override;
  void Undo() override;
  ComboView ShownCombo() override;
  /// As the session's, but a Ctrl-C ends it with CommandError.
  void WaitForChange(int milliseconds) override;

private:
  HostSession& session_;
};

#endif
