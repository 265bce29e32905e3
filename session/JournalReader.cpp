#include "JournalReader.h"

#include "TextLines.h"
#include "Utf8Validator.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <sys/stat.h>

bool JournalReader::Split(const std::string& content, std::vector<JournalLine>& lines,
                          Problem& problem) {
  lines.clear();
  int number = 0;
  for (std::string& text : TextLines::Split(content)) {
    ++number;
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
    content.assign(std::istreambuf_iterator<char>(standardInput), std::istreambuf_iterator<char>());
  } else {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      problem = {0, "cannot read the journal: it is a folder"};
      return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      problem = {0, std::string("cannot read the journal: ") + std::strerror(errno)};
      return false;
    }
    std::ostringstream buffer;
    buffer << file.rdbuf();
    if (file.bad()) {
      problem = {0, "cannot read the journal"};
      return false;
    }
    content = buffer.str();
  }
  return Split(content, lines, problem);
}

std::string JournalReader::DisplayName(const std::string& path) {
  return path == "-" ? "<stdin>" : path;
}
