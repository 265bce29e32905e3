// SPDX-License-Identifier: Apache-2.0
#include "ZEQSysPreferenceRepository.h"

#include "HostMonitor.h"
#include "ZEQString.h"

#include <cstring>
#include <map>
#include <string_view>

namespace {
// Looked up by C string without building a string (std::less<>).
struct Repositories {
  // Owns each repository, so the pointers handed out for a name stay good until ResetAll clears
  // this map.
  std::map<std::string, std::unique_ptr<ZEQSysPreferenceRepository>, std::less<>> open;
  std::set<std::string, std::less<>> unavailable;
  std::set<std::string, std::less<>> locked;
  // Keys for which the session's value wins over the stored one when storage is read again. They
  // are left out of the test for changes made by other processes.
  std::set<std::string> own;
  ZEQSysPreferenceRepository::StorageFactory factory;
  bool refuseReads = false;
  bool refuseWrites = false;
  bool singleWait = false;
};

Repositories& All() {
  // Allocated once and never deleted, so code that runs during static destruction can still reach
  // it.
  static Repositories* all = new Repositories;
  return *all;
}

std::string Key(const char* key) {
  return key ? key : "(null)";
}

bool IsLocked(const char* key) {
  const auto& locked = All().locked;
  // `key` must not be null, since its length is taken here; the callers test for that first.
  return !locked.empty() && locked.count(std::string_view(key));
}

bool IsOwn(const std::string& key) {
  const auto& own = All().own;
  return !own.empty() && own.count(key);
}

bool SameValue(const ZEQPreferenceValue& a, const ZEQPreferenceValue& b) {
  return a.kind == b.kind &&
         (a.kind == ZEQPreferenceValue::Text ? a.text == b.text : a.integers == b.integers);
}

/// `values` without the own keys.
ZEQPreferenceValues Shared(const ZEQPreferenceValues& values) {
  ZEQPreferenceValues shared;
  // The source is already sorted, so the end is the right hint and each insertion avoids a search.
  for (const auto& entry : values)
    if (!IsOwn(entry.first))
      shared.insert(shared.end(), entry);
  return shared;
}

/// Whether `values` hold the shared keys `shared` holds, with equal values.
bool SameShared(const ZEQPreferenceValues& values, const ZEQPreferenceValues& shared) {
  // Counting catches keys that `values` lacks: with {a, b} against a `shared` of {a, b, c}, both
  // lookups match, but 2 is not 3.
  std::size_t count = 0;
  for (const auto& entry : values) {
    if (IsOwn(entry.first))
      continue;
    auto found = shared.find(entry.first);
    if (found == shared.end() || !SameValue(found->second, entry.second))
      return false;
    ++count;
  }
  return count == shared.size();
}

/// Gives `into` the own keys as `from` holds them.
void KeepOwn(ZEQPreferenceValues& into, const ZEQPreferenceValues& from) {
  // Absence is carried over too: an own key that `from` lacks is erased from `into`.
  for (const std::string& key : All().own) {
    auto found = from.find(key);
    if (found == from.end())
      into.erase(key);
    else
      into[key] = found->second;
  }
}
} // namespace

bool ZEQSysPreferenceRepository::FitsTextLimit(const ZEQUnicodeString& text, std::size_t limit) {
  // A UTF-16 unit takes at most three bytes of UTF-8; only long texts are measured.
  const std::size_t length = static_cast<std::size_t>(text.GetLengthInChar());
  // With a limit of 100, up to 33 units pass unmeasured (at most 99 bytes), while 34 units are
  // converted and counted.
  if (length <= limit / 3)
    return true;
  return text.ConvertToString().Std().size() <= limit;
}

ZEQSysPreferenceRepository::ZEQSysPreferenceRepository(
    std::string name, std::unique_ptr<ZEQPreferenceStorage> storage)
    : name_(std::move(name)), storage_(std::move(storage)) {
  // What could not be read stays out; the session's changes are merged into
  // what is stored at the first save that can read it.
  if (storage_ && !storage_->Load(values_))
    values_.clear();
  // The baseline for noticing other writers: the shared keys as last read or committed, without
  // unsaved changes. After a failed load it is empty.
  stored_ = Shared(values_);
}

bool ZEQSysPreferenceRepository::IsValidName(const char* name) {
  if (!name || !*name || std::strlen(name) > 200)
    return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
    return false;
  for (const char* p = name; *p; ++p) {
    // Through a signed char, UTF-8 bytes from 0x80 up would be negative and fail the test against
    // 0x20; unsigned, they are accepted.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
      return false;
  }
  return true;
}

ZEQSysPreferenceRepository* ZEQSysPreferenceRepository::GetPreferenceRepository(const char* name) {
  HostMonitor::Report("GetPreferenceRepository",
                      [&] { return std::vector<std::string>{Key(name)}; });
  if (!name)
    return nullptr;
  Repositories& all = All();
  const std::string_view key(name);
  // A repository found open had its name checked when it was opened.
  auto found = all.open.find(key);
  if (found == all.open.end() && !IsValidName(name))
    return nullptr;
  // Tested before the open repository is returned, so one made unavailable is withheld but kept,
  // and comes back with its values once it is available again.
  if (!all.unavailable.empty() && all.unavailable.count(key))
    return nullptr;
  if (found != all.open.end())
    return found->second.get();
  // Without a factory, or when it gives null, the repository works in memory only.
  std::unique_ptr<ZEQPreferenceStorage> storage = all.factory ? all.factory(name) : nullptr;
  auto* repository = new ZEQSysPreferenceRepository(name, std::move(storage));
  all.open.emplace(name, std::unique_ptr<ZEQSysPreferenceRepository>(repository));
  return repository;
}

ZEQSysPreferenceRepository* ZEQSysPreferenceRepository::Opened(const std::string& name) {
  auto found = All().open.find(name);
  return found == All().open.end() ? nullptr : found->second.get();
}

int ZEQSysPreferenceRepository::ReadPreference(const char* key, ZEQUnicodeString* value) {
  HostMonitor::Report("ReadPreference", [&] { return std::vector<std::string>{Key(key), "text"}; });
  if (!key || !value || All().refuseReads)
    return 0;
  // Answered from memory alone. A key that holds integers counts as not found, and `*value` is
  // left as it was.
  auto found = values_.find(std::string_view(key));
  if (found == values_.end() || found->second.kind != ZEQPreferenceValue::Text)
    return 0;
  *value = found->second.text;
  return 1;
}

int ZEQSysPreferenceRepository::WritePreference(const char* key, const ZEQUnicodeString* value) {
  HostMonitor::Report("WritePreference", [&] {
    return std::vector<std::string>{Key(key), value ? value->ConvertToChar() : "(null)"};
  });
  // The null tests come first because the later ones use `key` and `*value`. A result of 1 means
  // the value is held in memory, not that it has been saved.
  if (!key || !value || All().refuseWrites || IsLocked(key) || !FitsTextLimit(*value))
    return 0;
  Store(key, value, nullptr, 0);
  return 1;
}

int ZEQSysPreferenceRepository::ReadPreference(const char* key, int* values, int count) {
  HostMonitor::Report("ReadPreference", [&] {
    return std::vector<std::string>{Key(key), std::to_string(count)};
  });
  if (!key || !values || count < 1 || All().refuseReads)
    return 0;
  // The count must match exactly: an array of 4 integers asked for with a count of 3 gives 0 and
  // copies nothing.
  auto found = values_.find(std::string_view(key));
  if (found == values_.end() || found->second.kind != ZEQPreferenceValue::Integers ||
      found->second.integers.size() != static_cast<std::size_t>(count))
    return 0;
  std::memcpy(values, found->second.integers.data(), sizeof(int) * static_cast<std::size_t>(count));
  return 1;
}

int ZEQSysPreferenceRepository::WritePreference(const char* key, const int* values, int count) {
  HostMonitor::Report("WritePreference", [&] {
    std::vector<std::string> args{Key(key)};
    // The report runs before the arguments are tested, so a null array has to be guarded against
    // here as well.
    for (int i = 0; values && i < count; ++i)
      args.push_back(std::to_string(values[i]));
    return args;
  });
  if (!key || !values || count < 1 || All().refuseWrites || IsLocked(key))
    return 0;
  Store(key, nullptr, values, count);
  return 1;
}

namespace {
/// Sets `key` to the text or the integers, reusing the entry (and the room
/// of its integers) when there is one.
void Put(ZEQPreferenceValues& values, std::string_view key, const ZEQUnicodeString* text,
         const int* integers, int count) {
  auto found = values.find(key);
  if (found == values.end())
    found = values.emplace(std::string(key), ZEQPreferenceValue()).first;
  ZEQPreferenceValue& entry = found->second;
  entry.kind = text ? ZEQPreferenceValue::Text : ZEQPreferenceValue::Integers;
  entry.text = text ? *text : ZEQUnicodeString(); // shares the text's units
  // For a text the range is empty, which clears any integers the key held before.
  entry.integers.assign(integers, integers + (text ? 0 : count));
}
} // namespace

void ZEQSysPreferenceRepository::Store(const char* key, const ZEQUnicodeString* text,
                                       const int* integers, int count) {
  const std::string_view name(key);
  // Inside an update only the key is noted. The update itself is the step and will be run again,
  // so recording its writes as well would freeze results computed from older values.
  if (written_) {
    written_->insert(std::string(name));
  } else {
    // Plain writes since the last update form one step: only the last value
    // of a key matters to what is saved.
    if (steps_.empty() || steps_.back().update)
      steps_.emplace_back();
    Put(steps_.back().writes, name, text, integers, count);
    steps_.back().keys.insert(std::string(name));
  }
  // The session reads its own write at once, whether or not it is ever saved.
  Put(values_, name, text, integers, count);
}

// Directs Store to note keys in `written` while the update runs. The previous target is put back
// on an exception too; otherwise later plain writes would go unrecorded as steps and `written_`
// could dangle.
void ZEQSysPreferenceRepository::RunUpdate(const Update& update, std::set<std::string>& written) {
  std::set<std::string>* outer = written_;
  written_ = &written;
  try {
    update(*this);
  } catch (...) {
    written_ = outer;
    throw;
  }
  written_ = outer;
}

// Swapping `values` in makes the reads and writes of an update work on it. If the session saw a
// counter at 5 but storage now holds 7, an update that adds 1 gives 8, not 6. The second swap
// hands the result back and restores the session's view, also when an update throws.
void ZEQSysPreferenceRepository::Replay(ZEQPreferenceValues& values,
                                        std::set<std::string>& changed) {
  // The steps run, in order, through this repository's own operations.
  values_.swap(values);
  try {
    for (const Step& step : steps_) {
      for (const auto& write : step.writes) {
        // Written directly, since Store would add to `steps_` while this loop walks it. A lock or
        // refusal set after the write was accepted therefore does not stop it.
        values_[write.first] = write.second;
        changed.insert(write.first);
      }
      if (step.update)
        RunUpdate(step.update, changed);
    }
  } catch (...) {
    values_.swap(values);
    throw;
  }
  values_.swap(values);
}

// Runs the unsaved steps on what is stored at this moment, in one transaction. It needs a storage,
// which both callers check. On failure `values_`, `stored_` and `steps_` stay as they were, so a
// later save can try again.
bool ZEQSysPreferenceRepository::Commit() {
  // What is held now goes along, so that the texts read back that are
  // unchanged share what is held instead of taking memory again.
  ZEQPreferenceValues committed = values_;
  bool outside = false;
  ZEQPreferenceValues own; // the own keys as the steps leave them
  const bool done = storage_->Apply(
      [&](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
        // Compared before the steps run, or the session's own changes would look like another
        // writer's.
        outside = !SameShared(stored, stored_);
        // Taken before the own keys are overlaid, so that the comparison below is with the file's
        // values, not the session's.
        const ZEQPreferenceValues read = stored; // shares every text
        // Must come before the replay, so that updates compute from the session's values of the
        // own keys.
        KeepOwn(stored, values_);
        Replay(stored, changed);
        own = stored;
        // A key written with the value it holds in the file stays as it is:
        // a quit that changed nothing writes nothing.
        for (auto key = changed.begin(); key != changed.end();) {
          auto was = read.find(*key);
          auto now = stored.find(*key);
          if (was != read.end() && now != stored.end() && SameValue(was->second, now->second))
            key = changed.erase(key);
          else
            ++key;
        }
      },
      committed);
  // After a failure the storage stops waiting, so the next attempts fail at once; a commit that
  // succeeds turns waiting on again.
  if (All().singleWait)
    storage_->SetWaiting(done);
  if (!done)
    return false;
  // An own key that no step wrote may differ in the file, and the session keeps its own value.
  KeepOwn(committed, own);
  values_ = std::move(committed);
  stored_ = Shared(values_);
  // Since `stored_` has just moved forward, TakeInStored could no longer see these changes by
  // comparing; the flag keeps them until it reports them.
  outsideChanges_ = outsideChanges_ || outside;
  steps_.clear();
  return true;
}

int ZEQSysPreferenceRepository::TakeInStored(bool& changed) {
  changed = false;
  if (!storage_)
    return 1;
  ZEQPreferenceValues stored = values_; // lends its texts to the equal ones read
  if (!storage_->Reload(stored))
    return 0;
  changed = outsideChanges_ || !SameShared(stored, stored_);
  outsideChanges_ = false;
  if (!changed)
    return 1;
  // Taken before the replay, so that unsaved steps do not enter the baseline.
  stored_ = Shared(stored);
  KeepOwn(stored, values_);
  std::set<std::string> written;
  Replay(stored, written);
  // Undoes what the replay did to own keys. If an unsaved update already raised one from 4 to 5,
  // the replay makes it 6, and this puts back 5.
  KeepOwn(stored, values_); // the steps already hold there
  values_ = std::move(stored);
  return 1;
}

int ZEQSysPreferenceRepository::SaveRepository(void*) {
  HostMonitor::Report("SaveRepository", [&] { return std::vector<std::string>{name_}; });
  if (!storage_) {
    steps_.clear();
    return 1;
  }
  // With no steps the storage is not touched, so its write lock is not taken.
  if (steps_.empty())
    return 1;
  return Commit() ? 1 : 0;
}

int ZEQSysPreferenceRepository::UpdatePreferences(const Update& update) {
  HostMonitor::Report("UpdatePreferences", [&] { return std::vector<std::string>{name_}; });
  if (!update)
    return 0;
  if (!storage_) {
    std::set<std::string> written;
    RunUpdate(update, written);
    return 1;
  }
  // The update may run several times: in a commit that fails, then in memory, then in each later
  // replay. It should compute only from the repository, and whatever it captures must outlive this
  // call, as a copy stays in `steps_` after a failure.
  Step step;
  step.update = update;
  // Added last, so the update sees the plain writes made before it.
  steps_.push_back(step);
  if (Commit())
    return 1;
  // Kept: the session sees its change in memory until a save can take it.
  RunUpdate(update, steps_.back().keys);
  return 0;
}

std::vector<std::string> ZEQSysPreferenceRepository::UnsavedKeys() const {
  std::set<std::string> keys;
  for (const Step& step : steps_)
    keys.insert(step.keys.begin(), step.keys.end());
  return std::vector<std::string>(keys.begin(), keys.end());
}

std::string ZEQSysPreferenceRepository::StorageFailure() const {
  return storage_ ? storage_->Failure() : std::string();
}

std::vector<std::string> ZEQSysPreferenceRepository::GetKeys() const {
  std::vector<std::string> keys;
  for (const auto& entry : values_)
    keys.push_back(entry.first);
  return keys;
}

// The result points into `values_`, which a commit or TakeInStored may replace as a whole, so it
// must not be kept across either.
const ZEQPreferenceValue* ZEQSysPreferenceRepository::Find(const std::string& key) const {
  auto found = values_.find(key);
  return found == values_.end() ? nullptr : &found->second;
}

void ZEQSysPreferenceRepository::SetStorageFactory(StorageFactory factory) {
  // Repositories already open keep the storage they have.
  All().factory = std::move(factory);
}

void ZEQSysPreferenceRepository::SetAvailable(const std::string& name, bool available) {
  if (available)
    All().unavailable.erase(name);
  else
    All().unavailable.insert(name);
}

void ZEQSysPreferenceRepository::SetRefusals(bool refuseReads, bool refuseWrites) {
  All().refuseReads = refuseReads;
  All().refuseWrites = refuseWrites;
}

void ZEQSysPreferenceRepository::SetLocked(const std::string& key, bool locked) {
  // A lock stops WritePreference, also inside updates, while reading goes on as before.
  if (locked)
    All().locked.insert(key);
  else
    All().locked.erase(key);
}

void ZEQSysPreferenceRepository::SetOwnKeys(std::set<std::string> keys) {
  All().own = std::move(keys);
}

void ZEQSysPreferenceRepository::SetSingleWait(bool singleWait) {
  All().singleWait = singleWait;
  // Storages that stopped waiting after a failed commit are set to wait again.
  if (!singleWait)
    for (auto& entry : All().open)
      if (entry.second->storage_)
        entry.second->storage_->SetWaiting(true);
}

void ZEQSysPreferenceRepository::ResetAll() {
  Repositories& all = All();
  // Destroys the repositories, so pointers obtained earlier dangle; nothing here saves their
  // unsaved steps first.
  all.open.clear();
  all.unavailable.clear();
  all.locked.clear();
  all.own.clear();
  all.factory = nullptr;
  all.refuseReads = false;
  all.refuseWrites = false;
  all.singleWait = false;
}
