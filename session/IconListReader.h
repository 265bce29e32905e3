// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_ICON_LIST_READER_H
#define ZEQ_HOST_ICON_LIST_READER_H

#include <functional>
#include <string>
#include <vector>

/// Reads the list of icon names the host knows: UTF-8 text, one name a line,
/// blanks around it ignored, '#' starting a comment line. Icons are named,
/// not looked up as files, so the list is all there is to them.
class IconListReader {
public:
  using Warn = std::function<void(const std::string&)>;

  /// The names in `content`; each malformed line (invalid UTF-8, a NUL byte)
  /// is reported as "NAME:LINE: MESSAGE" and skipped.
  static std::vector<std::string> Parse(const std::string& content, const std::string& name,
                                        const Warn& warn);
  /// Reads the file `path`; warns and gives no names when it cannot be read.
  static std::vector<std::string> Read(const std::string& path, const Warn& warn);
};

#endif
