// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_COMMAND_LAUNCHER_H
#define ZEQ_HOST_COMMAND_LAUNCHER_H

#include "ZEQCommandLibrary.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

/// Starts the commands that headers name: loads the command library LIBRARY
/// as FOLDER/libLIBRARY.so from the first of its folders that holds it, on
/// first use, keeps it loaded until UnloadAll, and asks it for the command
/// class.
class CommandLauncher {
public:
  /// Receives one report of a command (kind from ZEQCommandReportKind).
  using Report = std::function<void(int kind, const std::string& text)>;

  explicit CommandLauncher(std::vector<std::string> folders) : folders_(std::move(folders)) {}
  ~CommandLauncher();
  CommandLauncher(const CommandLauncher&) = delete;
  CommandLauncher& operator=(const CommandLauncher&) = delete;

  /// Runs `commandClass` of `library` on `input`. False, with `error` set,
  /// when the library name is not a plain name, the library cannot be
  /// loaded or lacks the entry point or the class, or the command failed.
  bool Start(const std::string& library, const std::string& commandClass,
             const ZEQCommandInput& input, const Report& report, std::string& error);

  /// Closes every library loaded.
  void UnloadAll();

private:
  std::vector<std::string> folders_;
  std::map<std::string, void*> libraries_;
};

#endif
