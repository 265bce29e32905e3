// SPDX-License-Identifier: Apache-2.0
#include "ImpactHistory.h"

#include "ZEQSysPreferenceRepository.h"
#include "ZEQToken.h"

#include <algorithm>
#include <array>
#include <functional>

namespace {
constexpr char16_t Separator = u'/';
constexpr char16_t LookAlike = u'\u2215';

using Field = ZEQUnicodeString HistoryEntry::*;
// The name list must stay first: ReadWith takes the number of entries from lists[0]. Each suffix
// is appended to the group's base, so base "MRUName" gives "MRUNameTYPE" for the types.
const std::array<std::pair<const char*, Field>, 5> Lists = {{
    {"", &HistoryEntry::name},
    {"TYPE", &HistoryEntry::type},
    {"UUID", &HistoryEntry::uuid},
    {"ContextName", &HistoryEntry::contextName},
    {"ContextUUID", &HistoryEntry::contextUuid},
}};

// The text of a key; false when there is none.
using TextOf = std::function<bool(const std::string& key, ZEQUnicodeString& value)>;

// The pieces of one stored list, split the way the combo splits them.
std::vector<ZEQUnicodeString> Split(const TextOf& textOf, const std::string& key) {
  std::vector<ZEQUnicodeString> pieces;
  ZEQUnicodeString value;
  if (!textOf(key, value))
    return pieces;
  ZEQToken token(value, 0);
  const ZEQUnicodeString separator(&Separator, 1);
  // An empty piece marks the end of the tokens, so the loop relies on no stored field being empty.
  for (ZEQUnicodeString piece = token.GetNextToken(separator); !piece.IsEmpty();
       piece = token.GetNextToken(separator))
    pieces.push_back(piece);
  return pieces;
}
// How many UTF-16 units of `units` fit in `bytes` bytes of UTF-8, never
// splitting a character (a surrogate pair is one character of four bytes).
std::size_t UnitsThatFit(const std::u16string& units, std::size_t bytes) {
  // Takes whole characters while they fit. With 5 bytes for "aé€" the sizes are 1, 2 and 3: after
  // two characters 3 bytes are used, the third would make 6, so the result is 2.
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < units.size()) {
    const char16_t unit = units[i];
    // The bound is tested before the next unit is read. A surrogate without its partner is no pair
    // and counts as three bytes.
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() &&
                      units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
    const std::size_t size = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    if (used + size > bytes)
      break;
    used += size;
    i += pair ? 2 : 1;
  }
  return i;
}
} // namespace

bool ImpactHistory::IsTooLong(const ZEQUnicodeString& field) {
  // Bytes decide, not units: 30000 characters of three bytes each are too long, since only 21845
  // of them fit in 65536 bytes.
  return UnitsThatFit(field.Units(), MaxFieldBytes) < field.Units().size();
}

ZEQUnicodeString ImpactHistory::CleanField(const ZEQUnicodeString& field, bool mayBeEmpty) {
  if (field.IsEmpty())
    return mayBeEmpty ? field : ZEQUnicodeString("-");
  std::u16string units = field.Units();
  units.resize(UnitsThatFit(units, MaxFieldBytes));
  std::replace(units.begin(), units.end(), Separator, LookAlike);
  return ZEQUnicodeString(std::move(units));
}

void ImpactHistory::Read(ZEQSysPreferenceRepository& repository, const std::string& base) {
  ReadWith(
      [&repository](const std::string& key, ZEQUnicodeString& value) {
        return repository.ReadPreference(key.c_str(), &value) == 1;
      },
      base);
}

void ImpactHistory::Read(const ZEQPreferenceValues& values, const std::string& base) {
  ReadWith(
      [&values](const std::string& key, ZEQUnicodeString& value) {
        auto found = values.find(key);
        // A value of another kind counts as a missing key, so its list is empty.
        if (found == values.end() || found->second.kind != ZEQPreferenceValue::Text)
          return false;
        value = found->second.text;
        return true;
      },
      base);
}

void ImpactHistory::ReadWith(
    const std::function<bool(const std::string&, ZEQUnicodeString&)>& textOf,
    const std::string& base) {
  // What was held before is dropped even when nothing can be read.
  entries_.clear();
  std::array<std::vector<ZEQUnicodeString>, 5> lists;
  for (std::size_t i = 0; i < Lists.size(); ++i)
    lists[i] = Split(textOf, base + Lists[i].first);
  // Names A/B/C with types P/Q give three entries, the third with type "-"; a fourth type would be
  // ignored.
  const std::size_t count = lists[0].size();
  for (std::size_t e = 0; e < count; ++e) {
    HistoryEntry entry;
    for (std::size_t i = 0; i < Lists.size(); ++i)
      entry.*Lists[i].second = e < lists[i].size() ? lists[i][e] : ZEQUnicodeString("-");
    entries_.push_back(std::move(entry));
  }
  // The size test also keeps end() - MaxEntries from falling before begin(). With 25 entries the
  // first 5 go.
  if (entries_.size() > static_cast<std::size_t>(MaxEntries))
    entries_.erase(entries_.begin(), entries_.end() - MaxEntries);
}

bool ImpactHistory::Record(const HistoryEntry& entry) {
  // Tested before cleaning, which would turn the empty name into "-".
  if (entry.name.IsEmpty())
    return false;
  HistoryEntry clean;
  for (const auto& list : Lists)
    clean.*list.second = CleanField(entry.*list.second);
  // "-" stands for a missing UUID, which identifies nothing.
  const bool identified = !(clean.uuid == "-");
  // Erasing before appending is what moves a repeated component: UUIDs a, b, c become a, c, b when
  // b is recorded. Entries without a UUID match nothing, so several can stand side by side.
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(),
                     [&](const HistoryEntry& e) { return identified && e.uuid == clean.uuid; }),
      entries_.end());
  entries_.push_back(std::move(clean));
  if (entries_.size() > static_cast<std::size_t>(MaxEntries))
    entries_.erase(entries_.begin(), entries_.end() - MaxEntries);
  return true;
}

bool ImpactHistory::Write(ZEQSysPreferenceRepository& repository, const std::string& base) const {
  bool written = true;
  // An empty history writes the empty text to all five keys, which clears the group. A refused key
  // does not stop the later ones.
  for (const auto& list : Lists) {
    ZEQUnicodeString joined;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      if (e > 0)
        joined.Append(ZEQUnicodeString(&Separator, 1));
      // Fields are joined as they are, so they must already be free of '/' and not empty, as
      // Record and ReadWith leave them.
      joined.Append(entries_[e].*list.second);
    }
    if (repository.WritePreference((base + list.first).c_str(), &joined) != 1)
      written = false;
  }
  return written;
}
