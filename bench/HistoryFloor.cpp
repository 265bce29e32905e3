// SPDX-License-Identifier: Apache-2.0
// The floor of a zeq-host start to its first combo on a stored history: it
// reads the five stored values from the store file, splits them into their
// lists and prints the combo's lines as zeq-host's combo command does, the
// last entry first, each with its type as icon. Linked to zeq-host's
// libraries, so that it starts as any such host does.
//   history_floor STORE-FILE
#include "StoredHistory.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: history_floor STORE-FILE\n");
    return 2;
  }
  StoredHistory history;
  std::string why;
  if (!history.Read(argv[1], why)) {
    std::fprintf(stderr, "history_floor: cannot read %s\n", why.c_str());
    return 1;
  }
  const std::size_t entries = history.Entries();
  std::string out =
      "combo: " + std::to_string(entries + 1) + " lines\n* 0 \"Ready for selection\"\n";
  for (std::size_t line = 1; line <= entries; ++line) {
    const std::size_t i = entries - line;
    out += "  ";
    out += std::to_string(line);
    out += " \"";
    out += history.Names()[i];
    out += "\" icon=\"";
    out += history.Types()[i];
    out += "\"\n";
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return 1;
  return 0;
}
