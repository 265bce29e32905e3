// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_WARN_H
#define ZEQ_HOST_WARN_H

#include <functional>
#include <string>

/// Receives one line of warning, without line end: what the session and
/// its parts leave out or cannot do, told and gone on from.
using Warn = std::function<void(const std::string& text)>;

#endif
