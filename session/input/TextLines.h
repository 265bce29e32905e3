// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_TEXT_LINES_H
#define ZEQ_HOST_TEXT_LINES_H

#include <string>
#include <vector>

/// The lines of a text file as the host's readers take them: a leading
/// UTF-8 byte-order mark is dropped, lines end at '\n', and a '\r' before it
/// goes too. Line i of the result is line i + 1 of the file.
class TextLines {
public:
  static std::vector<std::string> Split(const std::string& content);
};

#endif
