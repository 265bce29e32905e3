// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_POSTGRES_BACKEND_H
#define ZEQ_HOST_POSTGRES_BACKEND_H

#include "PreferenceBackend.h"
#include "SqliteBackend.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class PostgresConnection;
class PostgresPreferenceStorage;
class ServerChangeFeed;
struct ServerReach;

/// Keeps the preference repositories of the connection's login role on a
/// settings server, one connection per instance shared by its storages and
/// change feeds, with this workstation's copy of them and the kept queue of
/// what the server has not taken yet in the settings folder
/// (ServerCopyStorage). While the server cannot be reached the instance
/// works from the copy, keeping every change for the server.
class PostgresBackend : public PreferenceBackend {
public:
  using Warn = std::function<void(const std::string&)>;

  /// Why `conninfo` cannot serve as a settings server: it does not read as
  /// a connection string or URI, or it holds a password (which belongs in a
  /// password or service file, never on a command line); empty when it can.
  /// The text is never quoted back.
  static std::string ConninfoProblem(const std::string& conninfo);

  /// Connects to `conninfo` (at once, within the connection's bounds) and
  /// keeps the copy in `folder`.
  PostgresBackend(const std::string& conninfo, std::string folder, Warn warn,
                  SqliteBackend::Options local);
  ~PostgresBackend() override;

  Expected<std::unique_ptr<ZEQPreferenceStorage>> Open(const std::string& name) override;
  ChangeFeed* Feed(const std::string& name) override;
  std::string Where() const override;
  /// In the settings folder; empty when that folder is refused (another
  /// user's), as the copy is: what the server did not take is then kept
  /// nowhere, rather than where another user could read or plant it.
  std::string KeptPath(const std::string& name) const override;
  int WaitMilliseconds() const override { return local_.WaitMilliseconds(); }
  /// The copy's file held, or the repository's row on the server by
  /// another's save.
  bool Held(const std::string& name) const override;
  void SetWaitHook(StoreWaitProgress::Hook hook) override;
  bool SendsKeptLater() const override;
  std::string State() const override;
  void Settle() override;

private:
  std::shared_ptr<PostgresConnection> connection_;
  std::shared_ptr<ServerReach> reach_;
  std::string folder_;
  SqliteBackend local_;
  Warn warn_;
  std::map<std::string, std::unique_ptr<ServerChangeFeed>> feeds_;
  // What asks the server whether a repository is held, by name.
  mutable std::map<std::string, std::unique_ptr<PostgresPreferenceStorage>> probes_;
};

#endif
