// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_COMMAND_ERROR_H
#define ZEQ_HOST_COMMAND_ERROR_H

#include <stdexcept>
#include <string>

/// A line the user wrote that the host cannot carry out. The message is one
/// line, without the file and line, which the reader of the line adds.
class CommandError : public std::runtime_error {
public:
  explicit CommandError(const std::string& message) : std::runtime_error(message) {}
};

#endif
