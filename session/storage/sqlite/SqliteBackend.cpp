// SPDX-License-Identifier: Apache-2.0
#include "SqliteBackend.h"

#include "PreferenceWatcher.h"
#include "SqlitePreferenceStorage.h"

SqliteBackend::SqliteBackend(std::string folder, Warn warn, Options options)
    : folder_(std::move(folder)), warn_(std::move(warn)), options_(options),
      hook_(std::make_shared<StoreWaitProgress::Hook>()) {}

SqliteBackend::~SqliteBackend() = default;

std::unique_ptr<ZEQPreferenceStorage> SqliteBackend::Open(const std::string& name) {
  auto storage = SqlitePreferenceStorage::Make(folder_, name, warn_, options_.waitMilliseconds);
  if (!storage)
    return nullptr;
  auto watcher = std::make_shared<PreferenceWatcher>(
      storage->Path(),
      options_.polled ? PreferenceWatcher::Mode::Poll : PreferenceWatcher::Mode::Notify);
  storage->SetSettled([watcher] { watcher->Settle(); });
  watchers_[name] = std::move(watcher);
  storage->SetWaitHook(
      [hook = hook_](const StoreWaitProgress& progress) { return !*hook || (*hook)(progress); });
  return storage;
}

ChangeFeed* SqliteBackend::Feed(const std::string& name) {
  auto found = watchers_.find(name);
  return found == watchers_.end() ? nullptr : found->second.get();
}

void SqliteBackend::SetWaitHook(StoreWaitProgress::Hook hook) {
  *hook_ = std::move(hook);
}
