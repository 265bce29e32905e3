// SPDX-License-Identifier: Apache-2.0
// A workstation saving its entries to a history while others do: appends
// "NAME-I;" to the text under the key "list", COUNT times, each in a save of
// its own. Exits 0 when every save was committed.
#include "PostgresConnection.h"
#include "PostgresPreferenceStorage.h"
#include "ZEQUnicodeString.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s CONNINFO REPOSITORY NAME COUNT\n", argv[0]);
    return 2;
  }
  auto connection = std::make_shared<PostgresConnection>(argv[1]);
  auto storage = PostgresPreferenceStorage::Make(connection, argv[2], [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
  });
  const std::string name = argv[3];
  const int count = std::atoi(argv[4]);
  // Ready, then waits for the word to start, so that the writers overlap.
  std::printf("ready\n");
  std::fflush(stdout);
  char go[8];
  if (!std::fgets(go, sizeof go, stdin))
    return 2;
  for (int i = 0; i < count; ++i) {
    ZEQPreferenceValues values;
    const bool done = storage->Apply(
        [&](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
          std::string list;
          auto found = stored.find("list");
          if (found != stored.end())
            list = zeq_utf::EncodeUtf8(found->second.text.View());
          list += name + "-" + std::to_string(i) + ";";
          stored["list"] = ZEQPreferenceValue::OfText(ZEQUnicodeString(list.c_str()));
          changed.insert("list");
        },
        values);
    if (!done) {
      std::fprintf(stderr, "%s\n", storage->Failure().c_str());
      return 1;
    }
  }
  return 0;
}
