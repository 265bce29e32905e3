// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_ICON_LIST_READER_H
#define ZEQ_HOST_ICON_LIST_READER_H

#include "Warn.h"
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

/// Reads the list of icon names the host knows: UTF-8 text, one name a line,
/// blanks around it ignored, '#' starting a comment line. Icons are named,
/// not looked up as files, so the list is all there is to them.
class IconListReader {
public:
  /// The names in `content`; each malformed line (invalid UTF-8, a NUL byte)
  /// is reported as "NAME:LINE: MESSAGE" and skipped.
  static std::vector<std::string> Parse(const std::string& content, const std::string& name,
                                        const Warn& warn);
  /// The largest icon list read: some ten thousand times the names known.
  static constexpr std::size_t MaxFileBytes = 1u << 20;

  /// Reads the file `path` into `names`. A missing or unreadable file is
  /// warned of and gives no names; one that is not a regular file or is
  /// larger than MaxFileBytes is refused: false, with `problem` set.
  static bool Read(const std::string& path, std::vector<std::string>& names, std::string& problem,
                   const Warn& warn);
};

#endif
