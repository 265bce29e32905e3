// SPDX-License-Identifier: Apache-2.0
#include "IconListReader.h"

#include "RegularFile.h"
#include "TextLines.h"
#include "Utf8Validator.h"

#include <cerrno>

// Turns the text of an icon list into names, in file order and with duplicates kept. Read fetches
// the file whole and hands it to Parse with its path, which then starts each line's warning. A bad
// line costs only itself. A file that fails to read leaves the list empty, and Read returns false
// only when the cause is Other.
std::vector<std::string> IconListReader::Parse(const std::string& content, const std::string& name,
                                               const Warn& warn) {
  std::vector<std::string> names;
  int number = 0;
  for (const std::string& line : TextLines::Split(content)) {
    ++number;
    std::string wrong = Utf8Validator::Describe(line);
    if (!wrong.empty()) {
      warn(name + ":" + std::to_string(number) + ": the line holds " + wrong + "; line ignored");
      continue;
    }
    const char* blanks = " \t\r";
    std::size_t first = line.find_first_not_of(blanks);
    if (first == std::string::npos || line[first] == '#')
      continue;
    // Cannot be npos, as first has found a character that is not blank. In "  save \r" first is 2
    // and last is 5, so 4 characters are kept.
    std::size_t last = line.find_last_not_of(blanks);
    names.push_back(line.substr(first, last - first + 1));
  }
  return names;
}

bool IconListReader::Read(const std::string& path, std::vector<std::string>& names,
                          std::string& problem, const Warn& warn) {
  names.clear();
  const Expected<std::string> content = RegularFile::Read(path, MaxFileBytes);
  if (!content) {
    if (content.Cause() != Failure::Cause::Other) {
      warn(path + ": cannot read the icon list; the host knows no icon");
      return true;
    }
    problem = "cannot read the icon list " + path + ": " + content.Error();
    return false;
  }
  names = Parse(*content, path, warn);
  return true;
}
