// SPDX-License-Identifier: Apache-2.0
#include "PostgresBackend.h"

#include "PostgresConnection.h"
#include "PostgresPreferenceStorage.h"
#include "ServerChangeFeed.h"
#include "ServerCopyStorage.h"
#include "ServerReach.h"
#include "SettingsFolder.h"

#include <libpq-fe.h>

std::string PostgresBackend::ConninfoProblem(const std::string& conninfo) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  // libpq's reason quotes the text, which may hold a password.
  PQfreemem(error);
  if (!options)
    return "the settings server is not a libpq connection string or URI";
  bool password = false;
  for (const PQconninfoOption* option = options; option->keyword; ++option)
    if (std::string(option->keyword) == "password" && option->val && *option->val)
      password = true;
  PQconninfoFree(options);
  if (password)
    return "the settings server's connection string holds a password; a password belongs in "
           "~/.pgpass, the file PGPASSFILE names, or a service file";
  return std::string();
}

PostgresBackend::PostgresBackend(const std::string& conninfo, std::string folder, Warn warn,
                                 SqliteBackend::Options local)
    : connection_(std::make_shared<PostgresConnection>(conninfo)),
      reach_(std::make_shared<ServerReach>()), folder_(folder),
      local_(std::move(folder), warn, local), warn_(std::move(warn)) {
  reach_->offline = !connection_->Connected();
  // The storages' answers may have taken in notifications the socket will
  // not show again.
  reach_->talked = [this] {
    for (auto& [name, feed] : feeds_)
      feed->Noticed();
  };
}

PostgresBackend::~PostgresBackend() {
  reach_->talked = nullptr;
}

Expected<std::unique_ptr<ZEQPreferenceStorage>> PostgresBackend::Open(const std::string& name) {
  Expected<std::unique_ptr<ZEQPreferenceStorage>> copy = local_.Open(name);
  if (!copy)
    return copy;
  std::unique_ptr<PostgresPreferenceStorage> server =
      PostgresPreferenceStorage::Make(connection_, name, warn_);
  if (!server)
    return ::Failure{"no preferences can be kept on the settings server under the name \"" + name +
                     "\""};
  server->SetLockWait(local_.WaitMilliseconds());
  // Listening starts with the first answer, not when a front end first
  // waits: what others commit meanwhile is heard.
  server->ListenToo();
  Feed(name);
  return std::unique_ptr<ZEQPreferenceStorage>(
      std::make_unique<ServerCopyStorage>(std::move(server), std::move(*copy), reach_, warn_));
}

ChangeFeed* PostgresBackend::Feed(const std::string& name) {
  std::unique_ptr<ServerChangeFeed>& feed = feeds_[name];
  if (!feed)
    feed = std::make_unique<ServerChangeFeed>(connection_, reach_, name);
  return feed.get();
}

std::string PostgresBackend::KeptPath(const std::string& name) const {
  std::string why;
  // The copy's storage tells the refusal at its every load and save.
  if (!SettingsFolder(folder_, nullptr).Vet(why))
    return std::string();
  return local_.KeptPath(name);
}

bool PostgresBackend::Held(const std::string& name) const {
  if (local_.Held(name))
    return true;
  std::unique_ptr<PostgresPreferenceStorage>& probe = probes_[name];
  if (!probe)
    probe = PostgresPreferenceStorage::Make(connection_, name, warn_);
  return probe && probe->HeldNow();
}

std::string PostgresBackend::Where() const {
  return "the settings server " + connection_->Describe();
}

void PostgresBackend::SetWaitHook(StoreWaitProgress::Hook hook) {
  // A wait for the server is shown and cancelled as a wait for a hold is,
  // in words of its own.
  if (hook)
    connection_->SetWaitHook([this, hook](int waited, int most) {
      return hook(StoreWaitProgress{connection_->Describe(), waited, most, true});
    });
  else
    connection_->SetWaitHook(nullptr);
  local_.SetWaitHook(std::move(hook));
}

bool PostgresBackend::SendsKeptLater() const {
  return reach_->offline;
}

std::string PostgresBackend::State() const {
  return (reach_->offline ? "offline from the settings server "
                          : "connected to the settings server ") +
         connection_->Describe();
}

void PostgresBackend::Settle() {
  for (ServerCopyStorage* copy : reach_->copies)
    copy->WriteCopy();
}
