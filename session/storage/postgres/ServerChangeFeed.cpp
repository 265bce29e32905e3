// SPDX-License-Identifier: Apache-2.0
#include "ServerChangeFeed.h"

#include "PostgresChangeFeed.h"
#include "PostgresConnection.h"
#include "ServerCopyStorage.h"
#include "ServerReach.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace {
constexpr int FirstRetryMilliseconds = 100;
constexpr int MostRetryMilliseconds = 2000;
constexpr int QuietMilliseconds = 1000;
} // namespace

ServerChangeFeed::ServerChangeFeed(std::shared_ptr<PostgresConnection> connection,
                                   std::shared_ptr<ServerReach> reach, std::string repository)
    : connection_(std::move(connection)), reach_(std::move(reach)),
      repository_(std::move(repository)) {}

ServerChangeFeed::~ServerChangeFeed() = default;

bool ServerChangeFeed::Ready() {
  if (feed_)
    return true;
  if (reach_->channel.empty() || !connection_->Connected())
    return false;
  // A commit between the load that told the channel and the listen was not
  // heard: the history is read once more, unless the listen went before
  // that load, with the connection's check.
  pending_ = !connection_->Listening(reach_->channel);
  feed_ = std::make_unique<PostgresChangeFeed>(connection_, reach_->channel, repository_);
  return true;
}

int ServerChangeFeed::Descriptor() {
  return Ready() ? feed_->Descriptor() : -1;
}

int ServerChangeFeed::UntilCopies() const {
  bool behind = false;
  for (const ServerCopyStorage* copy : reach_->copies)
    behind = behind || copy->TakenIn();
  if (!behind)
    return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        toldAt_ + std::chrono::milliseconds(QuietMilliseconds) - Clock::now())
                        .count();
  return static_cast<int>(std::max<long long>(left, 0));
}

int ServerChangeFeed::WaitMilliseconds() {
  // A let-go comes with a change told, and is taken with TakeLetGo, not by
  // waking again: a waiter that never asks for it must still sleep.
  if (pending_)
    return 0;
  const int copies = UntilCopies();
  if (connection_->Connected())
    return copies;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(retryAt_ - Clock::now()).count();
  const int retry = backoff_ == 0 ? 0 : static_cast<int>(std::max<long long>(left, 0));
  return copies < 0 ? retry : std::min(retry, copies);
}

bool ServerChangeFeed::Reconnect() {
  if (connection_->Connected())
    return true;
  if (backoff_ != 0 && Clock::now() < retryAt_)
    return false;
  lost_ = true;
  if (connection_->Ensure()) {
    backoff_ = 0;
    return true;
  }
  backoff_ = backoff_ == 0 ? FirstRetryMilliseconds : std::min(backoff_ * 2, MostRetryMilliseconds);
  retryAt_ = Clock::now() + std::chrono::milliseconds(backoff_);
  return false;
}

void ServerChangeFeed::Noticed() {
  if (!connection_->Connected()) {
    lost_ = true;
    return;
  }
  if (Ready() && feed_->Check())
    pending_ = letGo_ = true;
}

bool ServerChangeFeed::Check() {
  const bool connected = Reconnect();
  // Another's commit lets go of the history's row: what waited for it may
  // be written.
  if (connected && Ready() && feed_->Check())
    pending_ = letGo_ = true;
  // What was sent while there was no connection was not heard, and what
  // waited for the server can be sent now.
  if (connected && lost_) {
    lost_ = false;
    pending_ = letGo_ = true;
  }
  const bool changed = pending_;
  pending_ = false;
  if (changed)
    toldAt_ = Clock::now();
  else if (UntilCopies() == 0)
    for (ServerCopyStorage* copy : reach_->copies)
      copy->WriteTakenIn();
  return changed;
}

bool ServerChangeFeed::Wait(int milliseconds) {
  const int due = WaitMilliseconds();
  if (due >= 0 && (milliseconds < 0 || due < milliseconds))
    milliseconds = due;
  pollfd socket{Descriptor(), POLLIN, 0};
  while (poll(&socket, socket.fd >= 0 ? 1 : 0, milliseconds) < 0 && errno == EINTR) {
  }
  return Check();
}

bool ServerChangeFeed::TakeLetGo() {
  const bool letGo = letGo_;
  letGo_ = false;
  return letGo;
}
