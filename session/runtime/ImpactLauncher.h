// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_IMPACT_LAUNCHER_H
#define ZEQ_HOST_IMPACT_LAUNCHER_H

#include "CommandLauncher.h"

#include <string>
#include <vector>

class ComponentRegistry;
class SessionOutput;
class ZEQCommandHeader;

/// The frame's command launcher while a session runs: starts the command a
/// header names on the current window's selection, the command's reports
/// going to the session's output.
class ImpactLauncher {
public:
  /// Becomes the frame's launcher until Stop.
  ImpactLauncher(std::vector<std::string> folders, const ComponentRegistry& components,
                 SessionOutput& output);
  ~ImpactLauncher();
  ImpactLauncher(const ImpactLauncher&) = delete;
  ImpactLauncher& operator=(const ImpactLauncher&) = delete;

  /// Starts the command of `header` through the frame, as its button does.
  /// Throws CommandError when it did not start or failed.
  void Start(ZEQCommandHeader& header);
  /// No longer the frame's launcher; every command library closed.
  void Stop();

private:
  int Launch(ZEQCommandHeader& header);

  CommandLauncher libraries_;
  const ComponentRegistry& components_;
  SessionOutput& output_;
  std::string error_;
};

#endif
