#include "ZEQSysPreferenceRepository.h"

#include "HostMonitor.h"

#include <cstring>
#include <map>

namespace {
struct Repositories {
  std::map<std::string, std::unique_ptr<ZEQSysPreferenceRepository>> open;
  std::set<std::string> unavailable;
  ZEQSysPreferenceRepository::StorageFactory factory;
  bool refuseReads = false;
  bool refuseWrites = false;
};

Repositories& All() {
  static Repositories* all = new Repositories;
  return *all;
}

std::string Key(const char* key) { return key ? key : "(null)"; }
} // namespace

ZEQSysPreferenceRepository::ZEQSysPreferenceRepository(
    std::string name, std::unique_ptr<ZEQPreferenceStorage> storage)
    : name_(std::move(name)), storage_(std::move(storage)) {
  if (storage_ && !storage_->Load(values_))
    values_.clear();
}

bool ZEQSysPreferenceRepository::IsValidName(const char* name) {
  if (!name || !*name || std::strlen(name) > 200)
    return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
    return false;
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
      return false;
  }
  return true;
}

ZEQSysPreferenceRepository* ZEQSysPreferenceRepository::GetPreferenceRepository(const char* name) {
  HostMonitor::Report("GetPreferenceRepository",
                      [&] { return std::vector<std::string>{Key(name)}; });
  if (!IsValidName(name))
    return nullptr;
  Repositories& all = All();
  if (all.unavailable.count(name))
    return nullptr;
  auto found = all.open.find(name);
  if (found != all.open.end())
    return found->second.get();
  std::unique_ptr<ZEQPreferenceStorage> storage = all.factory ? all.factory(name) : nullptr;
  auto* repository = new ZEQSysPreferenceRepository(name, std::move(storage));
  all.open.emplace(name, std::unique_ptr<ZEQSysPreferenceRepository>(repository));
  return repository;
}

int ZEQSysPreferenceRepository::ReadPreference(const char* key, ZEQUnicodeString* value) {
  HostMonitor::Report("ReadPreference", [&] { return std::vector<std::string>{Key(key), "text"}; });
  if (!key || !value || All().refuseReads)
    return 0;
  auto found = values_.find(key);
  if (found == values_.end() || found->second.kind != ZEQPreferenceValue::Text)
    return 0;
  *value = found->second.text;
  return 1;
}

int ZEQSysPreferenceRepository::WritePreference(const char* key, const ZEQUnicodeString* value) {
  HostMonitor::Report("WritePreference", [&] {
    return std::vector<std::string>{Key(key), value ? value->ConvertToChar() : "(null)"};
  });
  if (!key || !value || All().refuseWrites)
    return 0;
  Store(key, ZEQPreferenceValue::OfText(*value));
  return 1;
}

int ZEQSysPreferenceRepository::ReadPreference(const char* key, int* values, int count) {
  HostMonitor::Report("ReadPreference",
                      [&] { return std::vector<std::string>{Key(key), std::to_string(count)}; });
  if (!key || !values || count < 1 || All().refuseReads)
    return 0;
  auto found = values_.find(key);
  if (found == values_.end() || found->second.kind != ZEQPreferenceValue::Integers ||
      found->second.integers.size() != static_cast<std::size_t>(count))
    return 0;
  std::memcpy(values, found->second.integers.data(), sizeof(int) * static_cast<std::size_t>(count));
  return 1;
}

int ZEQSysPreferenceRepository::WritePreference(const char* key, const int* values, int count) {
  HostMonitor::Report("WritePreference", [&] {
    std::vector<std::string> args{Key(key)};
    for (int i = 0; values && i < count; ++i)
      args.push_back(std::to_string(values[i]));
    return args;
  });
  if (!key || !values || count < 1 || All().refuseWrites)
    return 0;
  Store(key, ZEQPreferenceValue::OfIntegers(std::vector<int>(values, values + count)));
  return 1;
}

void ZEQSysPreferenceRepository::Store(const char* key, ZEQPreferenceValue value) {
  values_[key] = std::move(value);
  changed_.insert(key);
}

int ZEQSysPreferenceRepository::SaveRepository(void*) {
  HostMonitor::Report("SaveRepository", [&] { return std::vector<std::string>{name_}; });
  if (changed_.empty() || !storage_) {
    changed_.clear();
    return 1;
  }
  ZEQPreferenceValues changed;
  for (const std::string& key : changed_)
    changed.emplace(key, values_.at(key));
  if (!storage_->Save(changed))
    return 0;
  changed_.clear();
  return 1;
}

std::vector<std::string> ZEQSysPreferenceRepository::GetKeys() const {
  std::vector<std::string> keys;
  for (const auto& entry : values_)
    keys.push_back(entry.first);
  return keys;
}

const ZEQPreferenceValue* ZEQSysPreferenceRepository::Find(const std::string& key) const {
  auto found = values_.find(key);
  return found == values_.end() ? nullptr : &found->second;
}

void ZEQSysPreferenceRepository::SetStorageFactory(StorageFactory factory) {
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

void ZEQSysPreferenceRepository::ResetAll() {
  Repositories& all = All();
  all.open.clear();
  all.unavailable.clear();
  all.factory = nullptr;
  all.refuseReads = false;
  all.refuseWrites = false;
}
