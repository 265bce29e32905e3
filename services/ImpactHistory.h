// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_SERVICES_IMPACT_HISTORY_H
#define ZEQ_SERVICES_IMPACT_HISTORY_H

#include "HistoryEntry.h"
#include "ZEQPreferenceStorage.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class ZEQSysPreferenceRepository;

/// A history group of the preference repository as the impact command keeps
/// it: five keys (BASE, BASE + "TYPE", "UUID", "ContextName", "ContextUUID"),
/// each holding its list joined by '/', with entry i of every list belonging
/// to the same component, oldest first.
///
/// The stored format has no escape: a '/' inside a field would split it, and
/// an empty field would vanish (readers skip empty pieces), shifting every
/// later entry of that list against the others. So fields are cleaned when
/// recorded: '/' becomes U+2215 DIVISION SLASH, which looks the same, and an
/// empty field other than the name becomes "-". An entry without a name is
/// not recorded at all: the combo shows entries by name. A field longer than
/// MaxFieldBytes of UTF-8 is shortened at a character boundary, so that no
/// name, however long, makes every later session slow to start.
class ImpactHistory {
public:
  /// At most this many entries are kept; the oldest go first.
  static constexpr int MaxEntries = 20;
  /// The longest field kept, in bytes of UTF-8.
  static constexpr std::size_t MaxFieldBytes = 64u << 10;

  /// Reads group `base` of `repository`. Missing or unreadable keys count as
  /// empty lists. Lists of unequal length (written by someone else) are
  /// realigned on the names: extra entries of other lists are dropped, and
  /// missing ones are filled with "-".
  void Read(ZEQSysPreferenceRepository& repository, const std::string& base);
  /// Reads group `base` of `values`, as Read of a repository holding them.
  void Read(const ZEQPreferenceValues& values, const std::string& base);

  /// Makes `entry` (cleaned) the most recent one. An entry with the same UUID
  /// moves there and takes the new fields. Returns false, changing nothing,
  /// when the name is empty.
  bool Record(const HistoryEntry& entry);

  /// Writes the five keys; false when the repository refused a write.
  bool Write(ZEQSysPreferenceRepository& repository, const std::string& base) const;

  /// Oldest first.
  const std::vector<HistoryEntry>& Entries() const { return entries_; }

  /// `field` as it can be stored: '/' replaced, shortened to MaxFieldBytes,
  /// and "-" for the empty text unless `mayBeEmpty`.
  static ZEQUnicodeString CleanField(const ZEQUnicodeString& field, bool mayBeEmpty = false);
  /// True when `field` is longer than a stored field may be.
  static bool IsTooLong(const ZEQUnicodeString& field);

private:
  void ReadWith(const std::function<bool(const std::string&, ZEQUnicodeString&)>& textOf,
                const std::string& base);

  std::vector<HistoryEntry> entries_;
};

#endif
