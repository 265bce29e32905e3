// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_POSTGRES_CHANGE_FEED_H
#define ZEQ_HOST_POSTGRES_CHANGE_FEED_H

#include <memory>
#include <string>

class PostgresConnection;

/// Tells an instance that another one committed a change to a repository
/// of the same role on the settings server: it listens on the role's
/// channel, on the connection the instance's storage uses, so that its own
/// saves (sent by the same server process) are told apart from the others'.
///
/// The descriptor is the connection's socket: poll it for reading, then
/// call Check. The storage's own queries on the connection may take in a
/// notification before the socket shows it, so Check is also to be called
/// after each load or save.
class PostgresChangeFeed {
public:
  /// Listens for changes to `repository` on `channel` (the storage's
  /// Channel()). Whether that worked is Failure() being empty.
  PostgresChangeFeed(std::shared_ptr<PostgresConnection> connection, std::string channel,
                     std::string repository);
  ~PostgresChangeFeed();
  PostgresChangeFeed(const PostgresChangeFeed&) = delete;
  PostgresChangeFeed& operator=(const PostgresChangeFeed&) = delete;

  /// The socket to poll; -1 while there is no connection.
  int Descriptor() const;
  /// Takes in, without blocking, what the server sent: true when another
  /// instance committed a change to the repository since the last check
  /// (each notification counts once), or when the connection was made again
  /// since (it then listens again, one round trip within the connection's
  /// bounds) and a change may have gone unheard. False otherwise, and
  /// without a connection (Failure() then says why): connecting again is
  /// left to the storage.
  bool Check();
  const std::string& Failure() const { return failure_; }

private:
  bool Listen();

  std::shared_ptr<PostgresConnection> connection_;
  std::string channel_;
  std::string repository_;
  unsigned generation_ = 0; // of the connection listened on
  std::string failure_;
};

#endif
