// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TEST_SCOPED_ENV_H
#define ZEQ_TEST_SCOPED_ENV_H

#include <string>

namespace zeq_test {

/// Sets (or, with a null value, removes) an environment variable for its
/// lifetime, then puts back what was there.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string name_;
  bool had_;
  std::string previous_;
};

} // namespace zeq_test

#endif
