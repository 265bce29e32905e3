// SPDX-License-Identifier: Apache-2.0
#include "SqliteBackend.h"

#include "PreferenceWatcher.h"
#include "SettingsFolder.h"
#include "SqliteFileGuard.h"
#include "SqliteLockFile.h"
#include "SqlitePreferenceStorage.h"

#include <sqlite3.h>

SqliteBackend::SqliteBackend(std::string folder, Warn warn, Options options)
    : folder_(std::move(folder)), warn_(std::move(warn)), options_(options),
      hook_(std::make_shared<StoreWaitProgress::Hook>()) {}

SqliteBackend::~SqliteBackend() = default;

Expected<std::unique_ptr<ZEQPreferenceStorage>> SqliteBackend::Open(const std::string& name) {
  auto storage = SqlitePreferenceStorage::Make(folder_, name, warn_, options_.waitMilliseconds);
  if (!storage)
    return Failure{"no preferences can be kept under the name \"" + name +
                   "\", which is not a plain file name"};
  // The watcher looks while the storage holds the lock too (as it settles):
  // it says what it has to say as the storage does, once the lock is let go.
  auto watcher = std::make_shared<PreferenceWatcher>(
      storage->Path(),
      options_.polled ? PreferenceWatcher::Mode::Poll : PreferenceWatcher::Mode::Notify,
      storage->Warning());
  storage->SetSettled([watcher] { watcher->Settle(); });
  watchers_[name] = std::move(watcher);
  storage->SetWaitHook(
      [hook = hook_](const StoreWaitProgress& progress) { return !*hook || (*hook)(progress); });
  return std::unique_ptr<ZEQPreferenceStorage>(std::move(storage));
}

ChangeFeed* SqliteBackend::Feed(const std::string& name) {
  auto found = watchers_.find(name);
  return found == watchers_.end() ? nullptr : found->second.get();
}

std::string SqliteBackend::KeptPath(const std::string& name) const {
  // What another user may read or replace keeps nothing of the user's.
  std::string refusal;
  if (!SettingsFolder(folder_, Warn()).Vet(refusal))
    return std::string();
  return folder_ + "/" + name + ".kept";
}

bool SqliteBackend::Held(const std::string& name) const {
  // A folder refused is not used, not even to look: waiting would not help.
  std::string refusal;
  if (!SettingsFolder(folder_, Warn()).Vet(refusal))
    return false;
  const std::string path = folder_ + "/" + name + ".sqlite3";
  if (SqliteLockFile::HeldByAnother(path))
    return true;
  // A program that writes without the hosts' lock holds SQLite's own. Opened
  // as the store opens it, even when nothing opened it before: a FIFO or a
  // link put in its place is refused, not waited on or followed.
  SqliteFileGuard::Install();
  sqlite3* db = nullptr;
  bool held = false;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    // Asked of the file, not taken: a write begun to find out would make a
    // host's save beginning at that moment fail.
    sqlite3_file* file = nullptr;
    int reserved = 0;
    held = sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK &&
           file && file->pMethods &&
           file->pMethods->xCheckReservedLock(file, &reserved) == SQLITE_OK && reserved != 0;
  }
  sqlite3_close_v2(db);
  return held;
}

void SqliteBackend::SetWaitHook(StoreWaitProgress::Hook hook) {
  *hook_ = std::move(hook);
}
