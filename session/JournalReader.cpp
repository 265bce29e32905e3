// SPDX-License-Identifier: Apache-2.0
#include "JournalReader.h"

#include "TextLines.h"
#include "Utf8Validator.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <sys/stat.h>

namespace {
// Turns a journal from a file or the standard input into numbered lines, or into one Problem that
// refuses all of it. Read picks the source, ReadBounded gathers its bytes while it watches the
// line length, and Split then checks each line exactly. ReadBounded's check only bounds memory;
// Split's decides.
std::string TooLong(std::size_t size) {
  return "the journal holds a line longer than " + std::to_string(JournalReader::MaxLineBytes) +
         " bytes" + (size ? " (" + std::to_string(size) + " bytes)" : std::string()) +
         "; it is refused as a whole";
}

// Reads `in` to its end, or to the first line longer than the limit (false,
// with the line's number in `problem`).
bool ReadBounded(std::istream& in, std::string& content, JournalReader::Problem& problem) {
  char buffer[1 << 16];
  // Lines count from 1 here, as in Split, since 0 means that the journal could not be read.
  int number = 1;
  std::size_t lineLength = 0;
  while (in) {
    in.read(buffer, sizeof buffer);
    // The last read usually comes up short and fails the stream, yet its bytes count, so they are
    // handled before the loop tests `in` again.
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < got; ++i) {
      if (buffer[i] == '\n') {
        ++number;
        lineLength = 0;
      } else if (++lineLength > JournalReader::MaxLineBytes + 4) {
        // Grace for a byte-order mark and the '\r' of a "\r\n" line end,
        // which Split drops before it checks the length exactly.
        problem = {number, TooLong(0)};
        return false;
      }
    }
    content.append(buffer, got);
  }
  return true;
}
} // namespace

bool JournalReader::Split(const std::string& content, std::vector<JournalLine>& lines,
                          Problem& problem) {
  lines.clear();
  int number = 0;
  for (std::string& text : TextLines::Split(content)) {
    ++number;
    // Length goes first, so an overlong line is never searched for bad UTF-8. A line of 1048576
    // bytes passes, and one of 1048577 is refused.
    if (text.size() > MaxLineBytes) {
      lines.clear();
      problem = {number, TooLong(text.size())};
      return false;
    }
    std::string wrong = Utf8Validator::Describe(text);
    if (!wrong.empty()) {
      lines.clear();
      problem = {number, "the journal holds " + wrong + "; it is refused as a whole"};
      return false;
    }
    lines.push_back({number, std::move(text)});
  }
  return true;
}

bool JournalReader::Read(const std::string& path, std::istream& standardInput,
                         std::vector<JournalLine>& lines, Problem& problem) {
  std::string content;
  if (path == "-") {
    if (!ReadBounded(standardInput, content, problem))
      return false;
    // Reaching the end also sets the fail bit, so only bad() tells a read error from a normal end.
    if (standardInput.bad()) {
      problem = {0, "cannot read the journal"};
      return false;
    }
  } else {
    struct stat info;
    // Opening a folder can succeed and fail only once it is read, so it is caught here. When stat
    // itself fails, the open below gives the reason.
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      problem = {0, "cannot read the journal: it is a folder"};
      return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      problem = {0, std::string("cannot read the journal: ") + std::strerror(errno)};
      return false;
    }
    if (!ReadBounded(file, content, problem))
      return false;
    if (file.bad()) {
      problem = {0, "cannot read the journal"};
      return false;
    }
  }
  return Split(content, lines, problem);
}

std::string JournalReader::DisplayName(const std::string& path) {
  return path == "-" ? "<stdin>" : path;
}
