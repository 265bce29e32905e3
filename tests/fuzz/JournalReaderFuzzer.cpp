// SPDX-License-Identifier: Apache-2.0
// libFuzzer target: any bytes as a journal. The reader either refuses the
// whole text or gives lines that hold no line end; each line then parses
// into words or fails with the one error a user can cause, CommandError.
#include "CommandError.h"
#include "JournalCommand.h"
#include "JournalReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  std::vector<JournalLine> lines;
  JournalReader::Problem problem;
  if (!JournalReader::Split(content, lines, problem)) {
    if (!lines.empty() || problem.line < 1 || problem.message.empty())
      std::abort(); // a refusal keeps nothing and says where
    return 0;
  }
  int previous = 0;
  for (const JournalLine& line : lines) {
    if (line.number != previous + 1 || line.text.find('\n') != std::string::npos ||
        line.text.find('\0') != std::string::npos)
      std::abort();
    previous = line.number;
    try {
      JournalCommand::Parse(line.text);
    } catch (const CommandError&) {
      // a malformed line; any other exception escapes and is reported
    }
  }
  return 0;
}
