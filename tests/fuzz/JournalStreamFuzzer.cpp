// SPDX-License-Identifier: Apache-2.0
// libFuzzer target: the journal stream reader and the shell's line reader on
// journals long enough to reach the line and word limits. The fuzzer's bytes
// are pairs (byte, count) that a few bytes expand into lines of a megabyte
// and lines of thousands of words (see Expand). Both readers must agree with a plain
// reading of the same text: where a journal first goes wrong, the lines
// before it, and which lines the shell refuses as too long.
#include "CommandError.h"
#include "JournalCommand.h"
#include "JournalReader.h"
#include "Utf8Validator.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {
constexpr std::size_t Limit = JournalReader::MaxLineBytes;
constexpr std::size_t LargestInput = Limit + Limit / 2; // one line past the limit, and more

// Each pair appends a run of its byte, or for 0x7F of the word "w ". Counts
// up to 249 are taken as they are; the larger ones stand for the lengths
// around the limits, which a few more small runs then reach exactly.
std::string Expand(const std::uint8_t* data, std::size_t size) {
  static const std::size_t Large[] = {JournalCommand::MaxWords - 1,
                                      JournalCommand::MaxWords,
                                      JournalCommand::MaxWords + 1,
                                      Limit / 2 - 2,
                                      Limit - 3,
                                      Limit};
  std::string text;
  for (std::size_t i = 0; i + 1 < size && text.size() < LargestInput; i += 2) {
    const std::size_t count = data[i + 1] < 250 ? data[i + 1] + 1u : Large[data[i + 1] - 250];
    const std::size_t room = LargestInput - text.size();
    if (data[i] != 0x7F) {
      text.append(std::min(count, room), static_cast<char>(data[i]));
      continue;
    }
    for (std::size_t k = 0; k < count && text.size() + 2 <= LargestInput; ++k)
      text += "w ";
  }
  return text;
}

struct Reading {
  std::vector<std::string> lines; // the good lines before the first bad one
  int bad = 0;                    // the first bad line, 0 when none is
};

// The journal's lines read the plain way: split at '\n', a byte-order mark
// dropped from the first, one '\r' from the end of each.
Reading PlainReading(const std::string& text) {
  Reading reading;
  std::size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
      line.erase(0, 3);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.size() > Limit || !Utf8Validator::Describe(line).empty()) {
      reading.bad = number;
      return reading;
    }
    reading.lines.push_back(line);
  }
  return reading;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = Expand(data, size);
  const Reading plain = PlainReading(text);

  std::istringstream in(text);
  JournalReader reader(in);
  JournalLine line;
  JournalReader::Problem problem;
  std::size_t read = 0;
  while (reader.Next(line, problem)) {
    if (read >= plain.lines.size() || line.text != plain.lines[read] ||
        line.number != static_cast<int>(read) + 1)
      std::abort(); // a line the plain reading does not give there
    ++read;
    try {
      JournalCommand::Parse(line.text);
    } catch (const CommandError&) {
      // a malformed line, or one of too many words
    }
  }
  if (read != plain.lines.size() || problem.line != plain.bad ||
      problem.message.empty() != (plain.bad == 0))
    std::abort(); // stopped elsewhere than the plain reading, or silently
  if (reader.Next(line, problem))
    std::abort(); // reading ended for good

  // The shell keeps each line of up to the limit and a '\r', and refuses
  // the longer ones alone, going on after them.
  std::istringstream shellIn(text);
  std::size_t start = 0;
  std::string kept;
  bool tooLong = false;
  while (JournalReader::ReadLine(shellIn, kept, tooLong)) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    const std::size_t length = end - start;
    if (tooLong != (length > Limit + 1) || (!tooLong && kept != text.substr(start, length)) ||
        (tooLong && !kept.empty()))
      std::abort();
    start = end + 1;
  }
  if (start < text.size())
    std::abort(); // lines left unread
  return 0;
}
