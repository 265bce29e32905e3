// SPDX-License-Identifier: Apache-2.0
#include "BenchData.h"

#include "ZEQSysPreferenceRepository.h"
#include "ZEQUnicodeString.h"

#include <cstdio>

namespace {
const char* const Accepted[] = {
    "MechanicalPart",    "AssemblyInstance", "Simulation Results", "ROQAnalysisCase",
    "DrawingSheet",      "OPHFLD_FOLDER",    "Fastener",           "SIMULATION",
    "OPHCLG_LIBRARY_V2", "SheetMetalPart",
};
// Counted from the table, so a type added there joins the rotation by itself; HistoryType's step
// of ten stays as it is.
constexpr int AcceptedCount = sizeof Accepted / sizeof Accepted[0];

const char* const Words[] = {"Bracket",    "Housing",     "Bolt M8x20", "Shaft",
                             "Gear wheel", "Cover plate", "Bearing",    "Flange"};
constexpr int WordCount = sizeof Words / sizeof Words[0];

/// A UUID-shaped text derived from `i` (36 characters).
std::string Uuid(int i, int salt) {
  // Room for the 36 characters and the ending null.
  char text[40];
  // Unsigned arithmetic wraps on overflow, which is well defined. The salt keeps entry and context
  // ids apart: Uuid(0, 1) starts with 00000001 and Uuid(0, 2) with 00000002.
  unsigned a = static_cast<unsigned>(i) * 2654435761u + static_cast<unsigned>(salt);
  // The masks hold each number to its field's width, without which a large i would lengthen the
  // text.
  std::snprintf(text, sizeof text, "%08x-%04x-4%03x-a%03x-%012x", a, i & 0xFFFF, salt & 0xFFF,
                (i >> 4) & 0xFFF, a ^ 0x5bd1e995u);
  return text;
}

// The separator goes in only when the list already has text, so an empty first piece would vanish;
// the pieces joined here are not empty.
void Join(std::string& list, const std::string& piece) {
  if (!list.empty())
    list += '/';
  list += piece;
}
} // namespace

// The index must not be negative. For 0 the name is "Bracket 10000 rev B".
std::string BenchData::ComponentName(int i) {
  return std::string(Words[i % WordCount]) + " " + std::to_string(10000 + i) + " rev B";
}

const char* BenchData::AcceptedType(int i) {
  return Accepted[i % AcceptedCount];
}

// Entries 9, 19 and so on get the mime type. As the table of accepted types also has ten, its last
// one, SheetMetalPart, does not occur in a history.
std::string BenchData::HistoryType(int i) {
  // The impact command writes a '/' inside a field as U+2215.
  return i % 10 == 9 ? "MimeType:application\u2215pdf" : AcceptedType(i);
}

// Must stay the same text as the mime type in HistoryType, or those entries would have no known
// icon.
std::vector<std::string> BenchData::KnownIcons() {
  return {"MimeType:application\u2215pdf"};
}

// The five lists run in step: the nth piece of each belongs to entry n. Contexts repeat after 50,
// so entries 3 and 53 share both the name "Engine assembly 3" and its id.
BenchData::History BenchData::MakeHistory(int entries) {
  History h;
  for (int i = 0; i < entries; ++i) {
    Join(h.names, ComponentName(i));
    Join(h.types, HistoryType(i));
    Join(h.uuids, Uuid(i, 1));
    Join(h.contextNames, "Engine assembly " + std::to_string(i % 50));
    Join(h.contextUuids, Uuid(i % 50, 2));
  }
  return h;
}

bool BenchData::WriteHistory(ZEQSysPreferenceRepository& repository, int entries) {
  History h = MakeHistory(entries);
  const std::pair<const char*, const std::string*> keys[] = {
      {"MRUName", &h.names},
      {"MRUNameTYPE", &h.types},
      {"MRUNameUUID", &h.uuids},
      {"MRUNameContextName", &h.contextNames},
      {"MRUNameContextUUID", &h.contextUuids}};
  for (const auto& key : keys) {
    ZEQUnicodeString value(key.second->c_str());
    // Stops at the first refused write; the keys before it stay written.
    if (repository.WritePreference(key.first, &value) != 1)
      return false;
  }
  return true;
}
