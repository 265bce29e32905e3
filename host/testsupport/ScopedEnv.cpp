// SPDX-License-Identifier: Apache-2.0
#include "ScopedEnv.h"

#include <cstdlib>

namespace zeq_test {

// Copies a variable's old value before setenv can invalidate getenv's pointer; had_ lets the
// destructor tell an unset variable from an empty one.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  if (old)
    previous_ = old;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), previous_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

} // namespace zeq_test
