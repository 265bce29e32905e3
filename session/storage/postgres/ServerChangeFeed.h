// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SERVER_CHANGE_FEED_H
#define ZEQ_HOST_SERVER_CHANGE_FEED_H

#include "ChangeFeed.h"

#include <chrono>
#include <memory>
#include <string>

class PostgresChangeFeed;
class PostgresConnection;
struct ServerReach;

/// The change feed of a repository on a settings server: the connection's
/// socket, shared with the storages, on which the role's channel is heard.
/// Its descriptor changes when the connection is made again, so a waiter
/// asks for it before each wait. While there is no connection it connects
/// again with backoff (from 100 ms to 2 s apart), and tells a change and a
/// let-go once it has one: what was sent meanwhile was not heard, and what
/// waited for the server can be sent. Once nothing has been told for a
/// second after a take-in, the workstation's copies are brought up to it:
/// not between a commit and the next, whose take-in the write would hold up.
class ServerChangeFeed : public ChangeFeed {
public:
  ServerChangeFeed(std::shared_ptr<PostgresConnection> connection,
                   std::shared_ptr<ServerReach> reach, std::string repository);
  ~ServerChangeFeed() override;

  int Descriptor() override;
  int WaitMilliseconds() override;
  bool Check() override;
  bool Wait(int milliseconds) override;
  bool TakeLetGo() override;

  /// Takes in, after a load or save, what its answers brought along.
  void Noticed();

private:
  using Clock = std::chrono::steady_clock;

  /// Listens once the channel is known; false when not listening yet.
  bool Ready();
  /// Connects again when the backoff allows; true when connected.
  bool Reconnect();
  /// How long until the copies of what was taken in are to be written; -1
  /// when none is.
  int UntilCopies() const;

  std::shared_ptr<PostgresConnection> connection_;
  std::shared_ptr<ServerReach> reach_;
  std::string repository_;
  std::unique_ptr<PostgresChangeFeed> feed_;
  bool pending_ = false; // a change heard and not told yet
  bool letGo_ = false;
  bool lost_ = false; // the connection went since it was last listened on
  int backoff_ = 0;   // milliseconds; 0 while connected
  Clock::time_point retryAt_;
  Clock::time_point toldAt_; // the last change told
};

#endif
