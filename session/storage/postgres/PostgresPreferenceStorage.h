// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_POSTGRES_PREFERENCE_STORAGE_H
#define ZEQ_HOST_POSTGRES_PREFERENCE_STORAGE_H

#include "ZEQPreferenceStorage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class PostgresConnection;
class PostgresSchema;

/// Keeps one preference repository of the connection's login role on a
/// settings server: a row per key in the role's own schema, the values
/// encoded as the settings folder encodes them (a text as UTF-8, integers in
/// decimal separated by spaces).
///
/// Apply locks the repository's row, reads what is stored, writes what the
/// change made of it and notifies the role's channel, all in one
/// transaction, so that two workstations saving at once keep both changes
/// and every other listening instance hears of the commit, never of a save
/// that failed. The notification names the repository only.
///
/// What the server sends is checked as a file from elsewhere would be: a
/// key or value larger than ZEQSysPreferenceRepository::MaxTextBytes (told
/// by the server before any of it is sent), text that is not UTF-8, or
/// integers that do not read are left out and the rest is read. The first
/// instance to find such rows moves them aside on the server, into a
/// repository of their own ("NAME.damaged-N"), telling so in one line, so
/// that they are told once however many instances read them, and nothing
/// of them is lost. A schema that holds what this program did not make
/// refuses the whole load or save, and nothing is written.
///
/// A save waits for another's hold on the repository's row at most the
/// lock wait it was given (none after SetWaiting(false)); a load reads the
/// last commit and waits for no one. Nothing here waits for the server
/// beyond the connection's bounds.
class PostgresPreferenceStorage : public ZEQPreferenceStorage {
public:
  /// Receives one line of warning, without line end.
  using Warn = std::function<void(const std::string&)>;

  /// The storage of repository `name` on `connection`, which a change feed
  /// may share; null when `name` is not a plain name (empty, holding a
  /// control character or invalid UTF-8, or longer than 200 bytes).
  static std::unique_ptr<PostgresPreferenceStorage>
  Make(std::shared_ptr<PostgresConnection> connection, const std::string& name, Warn warn);
  ~PostgresPreferenceStorage() override;
  PostgresPreferenceStorage(const PostgresPreferenceStorage&) = delete;
  PostgresPreferenceStorage& operator=(const PostgresPreferenceStorage&) = delete;

  bool Load(ZEQPreferenceValues& values) override;
  bool Apply(const Change& change, ZEQPreferenceValues& values) override;
  void SetWaiting(bool waiting) override { waiting_ = waiting; }
  /// How long a save waits for another's hold on the repository.
  void SetLockWait(int milliseconds) { lockWaitMilliseconds_ = milliseconds; }
  /// Whether another session holds the repository's row now, as a save
  /// does until it commits; false when that cannot be told.
  bool HeldNow();
  /// Whether the last Apply failed because another held the repository
  /// past the lock wait, so that it may be tried again once they let go.
  bool WasHeld() const { return held_; }
  /// "SERVER: REASON" for the last failed Load or Apply; empty when it
  /// succeeded.
  std::string Failure() const override { return failure_; }
  /// Whether the last failure left no connection to the server (it could
  /// not be reached, refused the login, or stopped answering), so that what
  /// was not saved is to be kept for later; false after a success and when
  /// the server answered but refused (a schema not this program's, no right
  /// to make it, a text it cannot keep).
  bool Offline() const { return offline_; }
  /// The role's channel, on which every save sends the repository's name;
  /// empty until a Load or Apply reached the server.
  std::string Channel() const;
  const std::string& Name() const { return name_; }
  /// For a change feed on the same connection: the check of a new
  /// connection also listens on the channel, in the same round trip.
  void ListenToo();

private:
  PostgresPreferenceStorage(std::shared_ptr<PostgresConnection> connection, std::string name,
                            Warn warn);
  /// Reads the repository's rows into `values`, noting those that cannot
  /// be read in damaged_.
  bool ReadRows(ZEQPreferenceValues& values, const ZEQPreferenceValues& previous);
  /// Moves the rows damaged_ names aside, within the transaction in
  /// progress (the repository's row locked) or in one of its own; false
  /// when that failed.
  bool SetDamageAside(bool inTransaction);
  /// BEGIN, and the repository's row locked within the lock wait.
  bool Lock();
  /// Writes the keys in `changed` that `values` holds.
  bool WriteRows(const ZEQPreferenceValues& values, const std::set<std::string>& changed);
  /// Ends the transaction in progress without keeping anything, and sets
  /// Failure() to `why`.
  bool Fail(const std::string& why);
  /// Fail with the connection's failure, or with the schema's when the
  /// statement failed because its tables were changed.
  bool FailQuery();

  std::shared_ptr<PostgresConnection> connection_;
  std::unique_ptr<PostgresSchema> schema_;
  std::string name_;
  Warn warn_;
  std::string failure_;
  bool offline_ = false;
  bool held_ = false;
  bool waiting_ = true;
  int lockWaitMilliseconds_ = 5000;
  std::vector<std::string> damaged_; // the row identifiers of what could not be read
  std::string damageTold_;           // what the first of them holds
};

#endif
