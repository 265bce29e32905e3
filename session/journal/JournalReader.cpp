// SPDX-License-Identifier: Apache-2.0
#include "JournalReader.h"

#include "Utf8Validator.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::size_t BufferBytes = 1 << 16;

std::string TooLong(std::size_t size) {
  return "the journal holds a line longer than " + std::to_string(JournalReader::MaxLineBytes) +
         " bytes" + (size ? " (" + std::to_string(size) + " bytes)" : std::string()) +
         "; it is refused as a whole";
}

// The stream keeps no reason of its own: `error` is the errno its failed
// write left.
std::string CopyFailure(int error) {
  return std::string("cannot keep a copy of the journal") +
         (error ? std::string(": ") + std::strerror(error) : std::string());
}

// A file of its own in the temporary folder, already gone from it, open
// for writing and reading back; null when none can be made.
std::unique_ptr<std::fstream> AnonymousFile(std::string& problem) {
  const char* folder = std::getenv("TMPDIR");
  std::string path = std::string(folder && *folder ? folder : "/tmp") + "/zeq-journal-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    problem = CopyFailure(errno);
    return nullptr;
  }
  auto file = std::make_unique<std::fstream>(path, std::ios::in | std::ios::out | std::ios::binary |
                                                       std::ios::trunc);
  unlink(path.c_str());
  close(fd);
  if (!*file) {
    problem = CopyFailure(errno);
    return nullptr;
  }
  return file;
}

// Reads `in` through, checking each line; with `copy`, writes the lines
// there as they were checked, so that reading the copy gives them again:
// after a byte-order mark and with "\r\n" ends, which the reader drops
// (and only those), whatever the lines begin or end with.
bool CheckAll(std::istream& in, std::ostream* copy, JournalReader::Problem& problem) {
  JournalReader reader(in);
  JournalLine line;
  if (copy)
    *copy << "\xEF\xBB\xBF";
  while (reader.Next(line, problem)) {
    errno = 0;
    if (copy && !(*copy << line.text << "\r\n")) {
      problem = {0, CopyFailure(errno)};
      return false;
    }
  }
  return problem.message.empty();
}
} // namespace

JournalReader::JournalReader(std::istream& in) : in_(in), buffer_(new char[BufferBytes]) {}

bool JournalReader::Fill() {
  if (ended_)
    return false;
  in_.read(buffer_.get(), BufferBytes);
  begin_ = 0;
  end_ = static_cast<std::size_t>(in_.gcount());
  if (end_ == 0)
    ended_ = true;
  return end_ > 0;
}

bool JournalReader::Next(JournalLine& line, Problem& problem) {
  problem = {};
  line.text.clear();
  bool found = false; // a line, empty or not, is there
  for (;;) {
    if (begin_ == end_ && !Fill())
      break;
    found = true;
    const char* start = buffer_.get() + begin_;
    const void* newline = std::memchr(start, '\n', end_ - begin_);
    const std::size_t piece =
        newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start)
                : end_ - begin_;
    // Grace for a byte-order mark and the '\r' of a "\r\n" line end, which
    // are dropped before the length is checked exactly.
    if (line.text.size() + piece > MaxLineBytes + 4) {
      problem = {number_ + 1, TooLong(0)};
      ended_ = true;
      begin_ = end_ = 0;
      return false;
    }
    line.text.append(start, piece);
    begin_ += piece;
    if (newline) {
      ++begin_;
      break;
    }
  }
  if (in_.bad()) {
    problem = {0, "cannot read the journal"};
    ended_ = true;
    return false;
  }
  if (!found)
    return false;
  line.number = ++number_;
  if (number_ == 1 && line.text.compare(0, 3, "\xEF\xBB\xBF") == 0)
    line.text.erase(0, 3);
  if (!line.text.empty() && line.text.back() == '\r')
    line.text.pop_back();
  if (line.text.size() > MaxLineBytes)
    problem = {number_, TooLong(line.text.size())};
  else if (const std::string wrong = Utf8Validator::Describe(line.text); !wrong.empty())
    problem = {number_, "the journal holds " + wrong + "; it is refused as a whole"};
  if (problem.message.empty())
    return true;
  ended_ = true;
  begin_ = end_ = 0;
  return false;
}

bool JournalReader::Split(const std::string& content, std::vector<JournalLine>& lines,
                          Problem& problem) {
  lines.clear();
  std::istringstream in(content);
  JournalReader reader(in);
  for (JournalLine line; reader.Next(line, problem);)
    lines.push_back(line);
  if (problem.message.empty())
    return true;
  lines.clear();
  return false;
}

bool JournalReader::Open(const std::string& path, std::istream& standardInput,
                         std::unique_ptr<std::istream>& checked, Problem& problem) {
  problem = {};
  checked.reset();
  std::istream* source = &standardInput;
  std::unique_ptr<std::ifstream> file;
  bool regular = false;
  if (path != "-") {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      problem = {0, "cannot read the journal: it is a folder"};
      return false;
    }
    regular = stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file) {
      problem = {0, std::string("cannot read the journal: ") + std::strerror(errno)};
      return false;
    }
    source = file.get();
  }
  if (regular) {
    if (!CheckAll(*file, nullptr, problem))
      return false;
    file->clear();
    file->seekg(0);
    checked = std::move(file);
    return true;
  }
  std::string trouble;
  std::unique_ptr<std::fstream> copy = AnonymousFile(trouble);
  if (!copy) {
    problem = {0, trouble};
    return false;
  }
  if (!CheckAll(*source, copy.get(), problem))
    return false;
  errno = 0;
  if (!copy->flush()) {
    problem = {0, CopyFailure(errno)};
    return false;
  }
  copy->seekg(0);
  checked = std::move(copy);
  return true;
}

bool JournalReader::ReadLine(std::istream& in, std::string& line, bool& tooLong) {
  tooLong = false;
  line.clear();
  constexpr std::size_t Kept = MaxLineBytes + 1;
  char piece[4096];
  bool any = false; // a line, empty or not, is there
  for (;;) {
    in.get(piece, sizeof piece, '\n');
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got == 0 && in.fail() && !in.bad())
      in.clear(in.rdstate() & ~std::ios::failbit); // an empty line, or the end
    any = any || got > 0;
    // Past the limit the rest of the line is read, and goes unkept.
    if (!tooLong && line.size() + got > Kept) {
      tooLong = true;
      line.clear();
    }
    if (!tooLong)
      line.append(piece, got);
    const int next = in.peek();
    if (next == std::char_traits<char>::eof())
      return any;
    if (next == '\n') {
      in.get();
      return true;
    }
  }
}

std::string JournalReader::DisplayName(const std::string& path) {
  return path == "-" ? "<stdin>" : path;
}
