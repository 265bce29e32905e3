// SPDX-License-Identifier: Apache-2.0
// The library's one export: the command classes it provides, by name.
#include "ImpactCommand.h"
#include "ZEQCommandLibrary.h"

#include <cstring>

extern "C" __attribute__((visibility("default"))) ZEQCommandStart
ZEQFindCommand(const char* commandClass) {
  if (commandClass && std::strcmp(commandClass, "ZEQImmImpactAddInLMCmd") == 0)
    return &ImpactCommand::Start;
  return nullptr;
}
