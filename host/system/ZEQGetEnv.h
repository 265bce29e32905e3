// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_GET_ENV_H
#define ZEQ_GET_ENV_H

/// The value of the process environment variable `name`, or null when it is
/// not set (a variable set to the empty text gives ""). The text belongs to
/// the environment.
const char* ZEQGetEnv(const char* name);

#endif
