// SPDX-License-Identifier: Apache-2.0
#include "KeptHistory.h"

#include "ImpactHistory.h"
#include "RegularFile.h"
#include "StoredIntegers.h"
#include "TextEscaper.h"
#include "Utf8Validator.h"
#include "ZEQSysPreferenceRepository.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Entries only, as earlier versions write and read them.
const char* const EntriesHeader = "zeq-kept-history 1";
// Entries, then keys beside the history.
const char* const ChangesHeader = "zeq-kept-history 2";
// The first line after the header when the history was cleared first.
const char* const ClearLine = "clear";
// The first field of a kept key's line, of four: "key", name, kind, value.
const char* const KeyField = "key";
// The kinds as spelled in the third field of a key's line; ParseKey refuses any other.
const char* const TextKind = "text";
const char* const IntegersKind = "integers";
const char* const HistoryBase = "MRUName";
const char* const LoadingStatus = "LoadingStatus";
const char* const PromptStatus = "PromptStatus";
// Twenty entries of five fields and twenty keys of a name and a text, each
// at most MaxFieldBytes, escaped; or keys of integers, at most 12 bytes each.
const std::size_t MostBytes = 2 * 5 * ImpactHistory::MaxEntries * ImpactHistory::MaxFieldBytes +
                              KeptHistory::MaxKeys * std::max(2 * 2 * ImpactHistory::MaxFieldBytes,
                                                              2 * ImpactHistory::MaxFieldBytes +
                                                                  12 * KeptHistory::MaxIntegers) +
                              4096;

using Field = ZEQUnicodeString HistoryEntry::*;
// This order is the order of the fields on an entry's line, for writing and reading alike.
// Changing it would misread files already kept.
const Field Fields[] = {&HistoryEntry::name, &HistoryEntry::type, &HistoryEntry::uuid,
                        &HistoryEntry::contextName, &HistoryEntry::contextUuid};

bool SameEntry(const HistoryEntry& a, const HistoryEntry& b) {
  for (Field field : Fields)
    if (!(a.*field == b.*field))
      return false;
  return true;
}

bool SameKey(const KeptHistory::Key& a, const KeptHistory::Key& b) {
  // Only the member that the kind selects is compared; the other does not count.
  return a.name == b.name && a.value.kind == b.value.kind &&
         (a.value.kind == ZEQPreferenceValue::Text ? a.value.text == b.value.text
                                                   : a.value.integers == b.value.integers);
}

// Used for writing and again by ParseKey, so that a key Keep accepts also passes when read back.
// Integers must number from 1 to MaxIntegers.
bool Keepable(const KeptHistory::Key& key) {
  if (key.name.empty() || key.name.size() > ImpactHistory::MaxFieldBytes)
    return false;
  if (key.value.kind == ZEQPreferenceValue::Text)
    return ZEQSysPreferenceRepository::FitsTextLimit(key.value.text, ImpactHistory::MaxFieldBytes);
  return !key.value.integers.empty() && key.value.integers.size() <= KeptHistory::MaxIntegers;
}

// The keys Keep keeps, in order, and those it cannot.
void SplitKeys(const std::vector<KeptHistory::Key>& keys,
               std::vector<const KeptHistory::Key*>* kept, std::vector<std::string>* unkept) {
  // Counts only the keys that are kept: one that cannot be kept takes no place, and once MaxKeys
  // are in, all later ones are unkept. Either list may be null when the caller does not want it.
  std::size_t keeping = 0;
  for (const KeptHistory::Key& key : keys) {
    if (keeping < KeptHistory::MaxKeys && Keepable(key)) {
      ++keeping;
      if (kept)
        kept->push_back(&key);
    } else if (unkept) {
      unkept->push_back(key.name);
    }
  }
}

// A field on one line: backslash, tab and line ends escaped.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
    // The backslash is escaped too, so that a backslash followed by 't' in the text stays distinct
    // from a tab.
    case '\\':
      out += "\\\\";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    default:
      out += c;
    }
  }
  return out;
}

std::string Escaped(const ZEQUnicodeString& text) {
  return Escaped(std::string(text.ConvertToChar()));
}
// Undoes Escaped. A backslash at the end or before an unknown letter gives false, and out then
// holds only the part read so far.
bool Unescaped(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Steps onto the character after the backslash; the loop's own increment then passes it.
    if (++i == text.size())
      return false;
    switch (text[i]) {
    case '\\':
      out += '\\';
      break;
    case 't':
      out += '\t';
      break;
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    default:
      return false;
    }
  }
  return true;
}

// The tab-separated fields of a line, unescaped; false when one is not
// escaped as Escaped escapes.
bool SplitFields(const std::string& line, std::vector<std::string>& fields) {
  fields.clear();
  // Splits before unescaping: a raw tab is always a separator, since one inside a field is written
  // as a backslash and 't'. Two tabs give three fields, and an empty line gives one empty field.
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    std::string text;
    if (!Unescaped(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start),
                   text))
      return false;
    fields.push_back(std::move(text));
    if (tab == std::string::npos)
      return true;
    start = tab + 1;
  }
}

// One entry from its fields; false when they are not one.
bool ParseEntry(const std::vector<std::string>& fields, HistoryEntry& entry) {
  if (fields.size() != std::size(Fields))
    return false;
  for (std::size_t f = 0; f < std::size(Fields); ++f) {
    // The limit applies to the unescaped bytes, so escapes do not count double.
    if (fields[f].size() > ImpactHistory::MaxFieldBytes)
      return false;
    entry.*Fields[f] = ZEQUnicodeString::FromUtf8(fields[f].data(), fields[f].size());
  }
  // An entry needs a name; the empty entry that stands for a clear has its own line in the file.
  return !entry.name.IsEmpty();
}

// One kept key from its fields; false when they are not one.
bool ParseKey(const std::vector<std::string>& fields, KeptHistory::Key& key) {
  if (fields.size() != 4 || fields[0] != KeyField)
    return false;
  key.name = fields[1];
  if (fields[2] == TextKind) {
    key.value =
        ZEQPreferenceValue::OfText(ZEQUnicodeString::FromUtf8(fields[3].data(), fields[3].size()));
  } else if (fields[2] == IntegersKind) {
    std::vector<int> integers;
    // The numbers must read back to exactly the same text, so another spelling of the same
    // integers is refused.
    if (!StoredIntegers::Parse(fields[3], integers) || StoredIntegers::Text(integers) != fields[3])
      return false;
    key.value = ZEQPreferenceValue::OfIntegers(std::move(integers));
  } else {
    return false;
  }
  return Keepable(key);
}

bool WriteWhole(int fd, const std::string& content) {
  // One write may take only part: if 60 of 100 bytes went out, the next starts at 60 with 40 left.
  // An interrupted call is repeated, while a result of 0 counts as failure, as repeating it might
  // never end.
  for (std::size_t done = 0; done < content.size();) {
    const ssize_t wrote = write(fd, content.data() + done, content.size() - done);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0)
      return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}
} // namespace

// An empty path turns keeping off: Keep succeeds without writing and Read gives no changes.
KeptHistory::KeptHistory(std::string path, Warn warn)
    : path_(std::move(path)), warn_(std::move(warn)) {}

// Works out what a save still has to write. Ordinary keys are taken by value. The history's own
// keys are left out and expressed as entries to record, so that they can later be added to
// whatever is stored by then.
KeptHistory::Changes KeptHistory::Waiting(const ZEQSysPreferenceRepository& repository,
                                          const std::vector<Key>& before) {
  Changes waiting;
  std::vector<std::string> changed = repository.UnsavedKeys();
  changed.erase(std::remove_if(changed.begin(), changed.end(), StandsForHistory), changed.end());
  // Kept already, in the order kept; the rest by name after them.
  std::vector<std::string> names;
  for (const Key& key : before)
    if (std::binary_search(changed.begin(), changed.end(), key.name))
      names.push_back(key.name);
  for (const std::string& name : changed)
    if (std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  for (const std::string& name : names)
    if (const ZEQPreferenceValue* value = repository.Find(name))
      waiting.keys.push_back({name, *value});

  ImpactHistory stored;
  stored.Read(repository.StoredValues(), HistoryBase);
  ZEQPreferenceValues held;
  for (const std::string& key : repository.GetKeys())
    if (const ZEQPreferenceValue* value = repository.Find(key))
      held[key] = *value;
  ImpactHistory now;
  now.Read(held, HistoryBase);
  // The fewest most recent entries that, recorded on what is stored, give
  // what is held: an entry recorded again only moves to the front, and is
  // waiting all the same.
  const std::vector<HistoryEntry>& entries = now.Entries();
  // Tries ever longer tails of the held entries, newest last. With A, B stored and A, B, C held,
  // the empty tail gives A, B and fails, then C alone gives a match, so only C waits. With B, A
  // held, recording A again moves it behind B, so A waits. Equal histories match at once and leave
  // nothing waiting.
  for (std::size_t first = entries.size();; --first) {
    ImpactHistory replayed = stored;
    for (std::size_t e = first; e < entries.size(); ++e)
      replayed.Record(entries[e]);
    if (std::equal(replayed.Entries().begin(), replayed.Entries().end(), entries.begin(),
                   entries.end(), SameEntry)) {
      waiting.entries.assign(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end());
      return waiting;
    }
    // Leaves before the decrement, which would wrap the unsigned first around to a huge value.
    if (first == 0)
      break;
  }
  // Not made from what is stored by records alone: the history was cleared.
  waiting.entries.push_back(Clear());
  // With A, B stored and only C held, no tail removes A and B, so the result is the clear, then C.
  // If nothing is held, the clear stands alone.
  waiting.entries.insert(waiting.entries.end(), entries.begin(), entries.end());
  return waiting;
}

// A default entry marks a clear. It is only looked for at the front of the entries, so it must
// come before those recorded after it.
HistoryEntry KeptHistory::Clear() {
  return {};
}

bool KeptHistory::StandsForHistory(const std::string& key) {
  for (const char* group : {"MRUName", "NoHost", "MultiSelection"})
    if (key.compare(0, std::strlen(group), group) == 0)
      return true;
  return key == LoadingStatus || key == PromptStatus;
}

std::string KeptHistory::Names(const Changes& changes) {
  const std::size_t shown = 8;
  std::vector<std::string> names;
  // Most recent first, as the combo lists them; then the keys.
  for (std::size_t i = changes.entries.size(); i-- > 0;) {
    const HistoryEntry& entry = changes.entries[i];
    names.push_back(IsClear(entry) ? std::string("the clear of the history")
                                   : TextEscaper::Escape(entry.name.ConvertToChar()));
  }
  // Only keys that Keep would write are named here; Unkept names the others.
  std::vector<const Key*> kept;
  SplitKeys(changes.keys, &kept, nullptr);
  for (const Key* key : kept)
    names.push_back("the key " + TextEscaper::Escape(key->name));
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < shown; ++i)
    list += (i ? ", " : "") + names[i];
  // With 11 names, 8 are listed and "and 3 more" follows.
  if (names.size() > shown)
    list += " and " + std::to_string(names.size() - shown) + " more";
  return list;
}

// The counterpart of Names for keys that are too large or too many to keep; empty when every key
// can be kept.
std::string KeptHistory::Unkept(const Changes& changes) {
  std::vector<std::string> unkept;
  SplitKeys(changes.keys, nullptr, &unkept);
  const std::size_t shown = 8;
  std::string list;
  for (std::size_t i = 0; i < unkept.size() && i < shown; ++i)
    list += (i ? ", " : "") + TextEscaper::Escape(unkept[i]);
  if (unkept.size() > shown)
    list += " and " + std::to_string(unkept.size() - shown) + " more";
  return list;
}

bool KeptHistory::Same(const Changes& a, const Changes& b) {
  // Order matters, and giving both ends makes lists of different length unequal.
  return std::equal(a.entries.begin(), a.entries.end(), b.entries.begin(), b.entries.end(),
                    SameEntry) &&
         std::equal(a.keys.begin(), a.keys.end(), b.keys.begin(), b.keys.end(), SameKey);
}

// Replaces the whole file with these changes rather than adding to it, so callers pass all that
// still waits.
Expected<void> KeptHistory::Keep(const Changes& changes) {
  if (path_.empty())
    return {};
  std::vector<const Key*> keys;
  SplitKeys(changes.keys, &keys, nullptr);
  // Nothing to keep means no file; one that is already missing is no failure.
  if (changes.entries.empty() && keys.empty()) {
    if (unlink(path_.c_str()) != 0 && errno != ENOENT)
      return Failure{"cannot remove " + path_ + ": " + std::strerror(errno)};
    return {};
  }
  const std::vector<HistoryEntry>& entries = changes.entries;
  std::string content = std::string(keys.empty() ? EntriesHeader : ChangesHeader) + '\n';
  const bool cleared = !entries.empty() && IsClear(entries.front());
  if (cleared)
    content += std::string(ClearLine) + '\n';
  const std::size_t recorded = entries.size() - (cleared ? 1 : 0);
  // Keeps the newest entries and steps over the clear, which has its own line. With a limit of 20,
  // a clear and 5 entries start at 1; a clear and 22 entries start at 3, leaving out the two
  // oldest.
  const std::size_t first =
      entries.size() - std::min<std::size_t>(recorded, ImpactHistory::MaxEntries);
  for (std::size_t e = first; e < entries.size(); ++e) {
    for (std::size_t f = 0; f < std::size(Fields); ++f)
      content += (f ? "\t" : "") + Escaped(entries[e].*Fields[f]);
    content += '\n';
  }
  for (const Key* key : keys) {
    const bool text = key->value.kind == ZEQPreferenceValue::Text;
    content += std::string(KeyField) + '\t' + Escaped(key->name) + '\t' +
               (text ? TextKind : IntegersKind) + '\t' +
               (text ? Escaped(key->value.text) : StoredIntegers::Text(key->value.integers)) + '\n';
  }
  // Written whole under another name, then moved in place: a crash leaves
  // the old file or the new one, never half of one.
  const std::string temporary = path_ + ".new";
  // A leftover from an interrupted write would make O_EXCL fail. The new file gets mode 0600
  // because Read refuses one that gives the group or others any rights.
  unlink(temporary.c_str());
  const int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return Failure{"cannot write " + temporary + ": " + std::strerror(errno)};
  // Synced before the rename; otherwise the new name might reach the disk ahead of its content.
  const bool written = WriteWhole(fd, content) && fsync(fd) == 0;
  // Saved because close may change errno. If the writing went well, the failure is rename's and
  // errno is still its own.
  const int error = errno;
  close(fd);
  if (!written || rename(temporary.c_str(), path_.c_str()) != 0) {
    const std::string reason = std::strerror(written ? errno : error);
    unlink(temporary.c_str());
    return Failure{"cannot write " + path_ + ": " + reason};
  }
  return {};
}

// All or nothing: a missing file gives no changes, and one that fails any check is set aside
// whole, with no changes returned from its good lines.
KeptHistory::Changes KeptHistory::Read() {
  if (path_.empty())
    return {};
  const Expected<int> fd = RegularFile::Open(path_, false);
  if (!fd) {
    if (fd.Cause() != Failure::Cause::Missing)
      SetAside(fd.Error());
    return {};
  }
  struct stat info;
  // Checked on the open descriptor, so that the file judged is the file read, even if the path is
  // replaced meanwhile.
  const bool own = fstat(*fd, &info) == 0 && info.st_uid == geteuid() &&
                   (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
  const Expected<std::string> read = RegularFile::ReadAll(*fd, MostBytes);
  close(*fd);
  if (!own) {
    SetAside("it is not the user's own");
    return {};
  }
  const std::string bad = read ? Utf8Validator::Describe(*read) : read.Error();
  if (!bad.empty()) {
    SetAside(bad);
    return {};
  }
  const std::string& content = *read;
  std::size_t end = content.find('\n');
  const std::string header = content.substr(0, end);
  const bool withKeys = header == ChangesHeader;
  // The order protects back(): an empty file has no line end and stops at the first test. The
  // final '\n' required here ensures that each search for a line end in the loop below succeeds.
  if (end == std::string::npos || (!withKeys && header != EntriesHeader) ||
      content.back() != '\n') {
    SetAside("it is not a list of kept entries");
    return {};
  }
  Changes changes;
  std::vector<std::string> fields;
  for (std::size_t start = end + 1, line = 2; start < content.size(); start = end + 1, ++line) {
    end = content.find('\n', start);
    // Accepted right after the header only. Further down, "clear" is a line of one field, which is
    // neither an entry nor a key.
    if (line == 2 && content.compare(start, end - start, ClearLine) == 0) {
      changes.entries.push_back(Clear());
      continue;
    }
    const bool split = SplitFields(content.substr(start, end - start), fields);
    // The clear does not count towards the limit, so a full history can follow it.
    const std::size_t recorded =
        changes.entries.size() -
        (changes.entries.empty() || !IsClear(changes.entries.front()) ? 0 : 1);
    HistoryEntry entry;
    // The number of fields tells the lines apart: five make an entry, four a key. Keys need the
    // second header, and a key belonging to the history is refused because entries carry that
    // part.
    Key key;
    // Entries come before the keys, each within its bound.
    if (split && changes.keys.empty() && recorded < ImpactHistory::MaxEntries &&
        ParseEntry(fields, entry)) {
      changes.entries.push_back(std::move(entry));
    } else if (split && withKeys && changes.keys.size() < MaxKeys && ParseKey(fields, key) &&
               !StandsForHistory(key.name)) {
      changes.keys.push_back(std::move(key));
    } else {
      SetAside("line " + std::to_string(line) + " is not a kept entry");
      return {};
    }
  }
  return changes;
}

// Returns true when nothing is left to write, which includes finding no kept changes at all.
bool KeptHistory::WriteInto(ZEQSysPreferenceRepository& repository) {
  const Changes changes = Read();
  if (changes.Empty())
    return true;
  // Entries as the impact command records them: against what is stored
  // when they are written, so that what others recorded since stays.
  auto refused = std::make_shared<bool>(false);
  // The callback holds its own copy of the changes and shares the flag, so it refers to nothing on
  // this stack frame.
  const int saved =
      repository.UpdatePreferences([changes, refused](ZEQSysPreferenceRepository& stored) {
        for (const Key& key : changes.keys) {
          const ZEQPreferenceValue& value = key.value;
          const int wrote = value.kind == ZEQPreferenceValue::Text
                                ? stored.WritePreference(key.name.c_str(), &value.text)
                                : stored.WritePreference(key.name.c_str(), value.integers.data(),
                                                         static_cast<int>(value.integers.size()));
          *refused = *refused || wrote != 1;
        }
        const std::vector<HistoryEntry>& entries = changes.entries;
        // With only keys kept, the stored history and both status keys stay untouched.
        if (entries.empty())
          return;
        ImpactHistory history;
        // After a clear the stored history is not read, so the kept entries are recorded on an
        // empty one and replace it.
        if (!IsClear(entries.front()))
          history.Read(stored, HistoryBase);
        for (const HistoryEntry& entry : entries)
          if (!IsClear(entry))
            history.Record(entry);
        *refused = !history.Write(stored, HistoryBase) || *refused;
        const int reset = 0;
        stored.WritePreference(LoadingStatus, &reset, 1);
        stored.WritePreference(PromptStatus, &reset, 1);
      });
  if (saved != 1 || *refused)
    return false; // still kept; the session tries again
  // The file goes only after the save succeeded and no write was refused; until then it is the
  // copy to try again from.
  if (const Expected<void> removed = Keep({}); !removed) {
    warn_(removed.Error());
    return false;
  }
  return true;
}

void KeptHistory::SetAside(const std::string& why) {
  std::string aside = path_ + ".damaged";
  // Looks for a free name, .damaged, then .damaged-2 and so on, as rename would replace an earlier
  // file without a word. Once moved, the next Read finds nothing and warns no more.
  for (int n = 2; access(aside.c_str(), F_OK) == 0; ++n)
    aside = path_ + ".damaged-" + std::to_string(n);
  if (rename(path_.c_str(), aside.c_str()) == 0)
    warn_.Damage("the kept changes " + path_ + " are damaged (" + why + "); moved to " + aside +
                 ", nothing of them is written");
  else
    warn_.Damage("the kept changes " + path_ + " are damaged (" + why +
                 "), and cannot be moved aside: " + std::strerror(errno));
}
