// SPDX-License-Identifier: Apache-2.0
#include "SessionFrontEnd.h"

#include <cstdlib>

// Sets a variable for this process, replacing any value, or removes it when `value` is null.
void SessionFrontEnd::SetEnvironment(const std::string& name, const std::string* value) {
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}
