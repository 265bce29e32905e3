// SPDX-License-Identifier: Apache-2.0
#include "TextLines.h"

// Cuts a text into lines in one pass from `start` to its end.
std::vector<std::string> TextLines::Split(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos)
      end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(std::move(line));
    // "a\r\n" puts `start` at 3, its size, so a final line end adds no empty line.
    start = end + 1;
  }
  return lines;
}
