// SPDX-License-Identifier: Apache-2.0
#include "ZEQGetEnv.h"

#include "HostMonitor.h"

#include <cstdlib>
#include <string>

const char* ZEQGetEnv(const char* name) {
  HostMonitor::Report("ZEQGetEnv",
                      [&] { return std::vector<std::string>{name ? name : "(null)"}; });
  // std::getenv must not be given null, so a null name is answered like an unset variable.
  return name ? std::getenv(name) : nullptr;
}
