// SPDX-License-Identifier: Apache-2.0
#include "UserLanguages.h"

#include <algorithm>
#include <cstdlib>

namespace {
bool IsFolderName(const std::string& name) {
  if (name.empty() || name.size() > 64)
    return false;
  // The ranges are compared directly because isalnum would follow the process locale.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

void Add(std::vector<std::string>& languages, const std::string& name) {
  // The first mention keeps its place, so "fr_CA:fr:fr_BE" gives fr_CA, fr, fr_BE.
  if (IsFolderName(name) && std::find(languages.begin(), languages.end(), name) == languages.end())
    languages.push_back(name);
}

// "fr_CA.UTF-8@euro" gives "fr_CA", then "fr".
void AddEntry(std::vector<std::string>& languages, std::string entry) {
  entry = entry.substr(0, entry.find_first_of(".@"));
  // Tested after the suffix is cut, so that "C.UTF-8" counts as "C" too.
  if (entry.empty() || entry == "C" || entry == "POSIX")
    return;
  Add(languages, entry);
  std::size_t territory = entry.find('_');
  if (territory != std::string::npos)
    Add(languages, entry.substr(0, territory));
}
} // namespace

std::vector<std::string> UserLanguages::FromEnvironment(const Lookup& lookup) {
  std::vector<std::string> languages;
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = lookup(variable);
    if (!value || !*value)
      continue;
    std::string list = value;
    std::size_t start = 0;
    // Runs once more when start equals the size: "de:" ends in an empty entry, which AddEntry
    // drops, and start then passes the end.
    while (start <= list.size()) {
      std::size_t end = list.find(':', start);
      if (end == std::string::npos)
        end = list.size();
      AddEntry(languages, list.substr(start, end - start));
      start = end + 1;
    }
    // The first variable with a value decides alone, even when its entries all drop out:
    // LANGUAGE=C with LANG=fr gives no language.
    break;
  }
  return languages;
}

std::vector<std::string> UserLanguages::FromEnvironment() {
  return FromEnvironment([](const char* name) { return std::getenv(name); });
}
