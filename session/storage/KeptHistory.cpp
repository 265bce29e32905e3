// SPDX-License-Identifier: Apache-2.0
#include "KeptHistory.h"

#include "ImpactHistory.h"
#include "RegularFile.h"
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
const char* const Header = "zeq-kept-history 1";
// The first line after the header when the history was cleared first.
const char* const ClearLine = "clear";
const char* const HistoryBase = "MRUName";
const char* const LoadingStatus = "LoadingStatus";
const char* const PromptStatus = "PromptStatus";
// Twenty entries of five fields, each at most MaxFieldBytes, escaped.
const std::size_t MostBytes =
    2 * 5 * ImpactHistory::MaxEntries * ImpactHistory::MaxFieldBytes + 4096;

using Field = ZEQUnicodeString HistoryEntry::*;
const Field Fields[] = {&HistoryEntry::name, &HistoryEntry::type, &HistoryEntry::uuid,
                        &HistoryEntry::contextName, &HistoryEntry::contextUuid};

bool Same(const HistoryEntry& a, const HistoryEntry& b) {
  for (Field field : Fields)
    if (!(a.*field == b.*field))
      return false;
  return true;
}

// A field on one line: backslash, tab and line ends escaped.
std::string Escaped(const ZEQUnicodeString& text) {
  std::string out;
  for (const char c : std::string(text.ConvertToChar())) {
    switch (c) {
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

bool Unescaped(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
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

// One entry from its line; false when the line is not one.
bool ParseEntry(const std::string& line, HistoryEntry& entry) {
  std::size_t start = 0;
  for (std::size_t f = 0; f < std::size(Fields); ++f) {
    const std::size_t tab = line.find('\t', start);
    const bool last = f + 1 == std::size(Fields);
    if ((tab == std::string::npos) != last)
      return false;
    std::string text;
    if (!Unescaped(line.substr(start, last ? std::string::npos : tab - start), text) ||
        text.size() > ImpactHistory::MaxFieldBytes)
      return false;
    entry.*Fields[f] = ZEQUnicodeString::FromUtf8(text.data(), text.size());
    start = tab + 1;
  }
  return !entry.name.IsEmpty();
}

bool WriteWhole(int fd, const std::string& content) {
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

KeptHistory::KeptHistory(std::string path, Warn warn)
    : path_(std::move(path)), warn_(std::move(warn)) {}

std::vector<HistoryEntry> KeptHistory::Waiting(const ZEQSysPreferenceRepository& repository) {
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
  for (std::size_t first = entries.size();; --first) {
    ImpactHistory replayed = stored;
    for (std::size_t e = first; e < entries.size(); ++e)
      replayed.Record(entries[e]);
    if (std::equal(replayed.Entries().begin(), replayed.Entries().end(), entries.begin(),
                   entries.end(), Same))
      return std::vector<HistoryEntry>(entries.begin() + static_cast<std::ptrdiff_t>(first),
                                       entries.end());
    if (first == 0)
      break;
  }
  // Not made from what is stored by records alone: the history was cleared.
  std::vector<HistoryEntry> waiting{Clear()};
  waiting.insert(waiting.end(), entries.begin(), entries.end());
  return waiting;
}

HistoryEntry KeptHistory::Clear() {
  return {};
}

std::string KeptHistory::Names(const std::vector<HistoryEntry>& entries) {
  const std::size_t shown = 8;
  std::string list;
  // Most recent first, as the combo lists them.
  for (std::size_t i = 0; i < entries.size() && i < shown; ++i) {
    const HistoryEntry& entry = entries[entries.size() - 1 - i];
    list += (i ? ", " : "") + (IsClear(entry) ? std::string("the clear of the history")
                                              : TextEscaper::Escape(entry.name.ConvertToChar()));
  }
  if (entries.size() > shown)
    list += " and " + std::to_string(entries.size() - shown) + " more";
  return list;
}

Expected<void> KeptHistory::Keep(const std::vector<HistoryEntry>& entries) {
  if (path_.empty())
    return {};
  if (entries.empty()) {
    if (unlink(path_.c_str()) != 0 && errno != ENOENT)
      return Failure{"cannot remove " + path_ + ": " + std::strerror(errno)};
    return {};
  }
  std::string content = std::string(Header) + '\n';
  const bool cleared = IsClear(entries.front());
  if (cleared)
    content += std::string(ClearLine) + '\n';
  const std::size_t recorded = entries.size() - (cleared ? 1 : 0);
  const std::size_t first =
      entries.size() - std::min<std::size_t>(recorded, ImpactHistory::MaxEntries);
  for (std::size_t e = first; e < entries.size(); ++e) {
    for (std::size_t f = 0; f < std::size(Fields); ++f)
      content += (f ? "\t" : "") + Escaped(entries[e].*Fields[f]);
    content += '\n';
  }
  // Written whole under another name, then moved in place: a crash leaves
  // the old file or the new one, never half of one.
  const std::string temporary = path_ + ".new";
  unlink(temporary.c_str());
  const int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return Failure{"cannot write " + temporary + ": " + std::strerror(errno)};
  const bool written = WriteWhole(fd, content) && fsync(fd) == 0;
  const int error = errno;
  close(fd);
  if (!written || rename(temporary.c_str(), path_.c_str()) != 0) {
    const std::string reason = std::strerror(written ? errno : error);
    unlink(temporary.c_str());
    return Failure{"cannot write " + path_ + ": " + reason};
  }
  return {};
}

std::vector<HistoryEntry> KeptHistory::Read() {
  std::vector<HistoryEntry> entries;
  if (path_.empty())
    return entries;
  const Expected<int> fd = RegularFile::Open(path_, false);
  if (!fd) {
    if (fd.Cause() != Failure::Cause::Missing)
      SetAside(fd.Error());
    return entries;
  }
  struct stat info;
  const bool own = fstat(*fd, &info) == 0 && info.st_uid == geteuid() &&
                   (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
  const Expected<std::string> read = RegularFile::ReadAll(*fd, MostBytes);
  close(*fd);
  if (!own) {
    SetAside("it is not the user's own");
    return entries;
  }
  const std::string bad = read ? Utf8Validator::Describe(*read) : read.Error();
  if (!bad.empty()) {
    SetAside(bad);
    return entries;
  }
  const std::string& content = *read;
  std::size_t start = 0, end = content.find('\n');
  if (end == std::string::npos || content.compare(0, end, Header) != 0 || content.back() != '\n') {
    SetAside("it is not a list of kept entries");
    return entries;
  }
  for (start = end + 1; start < content.size(); start = end + 1) {
    end = content.find('\n', start);
    if (entries.empty() && start == std::strlen(Header) + 1 &&
        content.compare(start, end - start, ClearLine) == 0) {
      entries.push_back(Clear());
      continue;
    }
    HistoryEntry entry;
    if (!ParseEntry(content.substr(start, end - start), entry) ||
        entries.size() - (entries.empty() || !IsClear(entries.front()) ? 0 : 1) ==
            static_cast<std::size_t>(ImpactHistory::MaxEntries)) {
      SetAside("line " + std::to_string(entries.size() + 2) + " is not a kept entry");
      return {};
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool KeptHistory::WriteInto(ZEQSysPreferenceRepository& repository) {
  const std::vector<HistoryEntry> entries = Read();
  if (entries.empty())
    return true;
  // As the impact command records them: against what is stored when they
  // are written, so that what others recorded since stays.
  auto refused = std::make_shared<bool>(false);
  const int saved =
      repository.UpdatePreferences([entries, refused](ZEQSysPreferenceRepository& stored) {
        ImpactHistory history;
        if (!IsClear(entries.front()))
          history.Read(stored, HistoryBase);
        for (const HistoryEntry& entry : entries)
          if (!IsClear(entry))
            history.Record(entry);
        *refused = !history.Write(stored, HistoryBase);
        const int reset = 0;
        stored.WritePreference(LoadingStatus, &reset, 1);
        stored.WritePreference(PromptStatus, &reset, 1);
      });
  if (saved != 1 || *refused)
    return false; // still kept; the session tries again
  if (const Expected<void> removed = Keep({}); !removed) {
    warn_(removed.Error());
    return false;
  }
  return true;
}

void KeptHistory::SetAside(const std::string& why) {
  std::string aside = path_ + ".damaged";
  for (int n = 2; access(aside.c_str(), F_OK) == 0; ++n)
    aside = path_ + ".damaged-" + std::to_string(n);
  if (rename(path_.c_str(), aside.c_str()) == 0)
    warn_.Damage("the kept history entries " + path_ + " are damaged (" + why + "); moved to " +
                 aside + ", nothing of them is written");
  else
    warn_.Damage("the kept history entries " + path_ + " are damaged (" + why +
                 "), and cannot be moved aside: " + std::strerror(errno));
}
