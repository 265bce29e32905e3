// SPDX-License-Identifier: Apache-2.0
#include "PostgresChangeFeed.h"

#include "PostgresConnection.h"

// Listens on one channel of a shared connection and reduces what arrives there to one answer:
// whether another session changed the repository. The connection's generation, noted by each
// successful Listen, ties the feed to one login: Check listens again when it differs, and the
// destructor then leaves the newer login alone. Construction may connect; Check does not.
PostgresChangeFeed::PostgresChangeFeed(std::shared_ptr<PostgresConnection> connection,
                                       std::string channel, std::string repository)
    : connection_(std::move(connection)), channel_(std::move(channel)),
      repository_(std::move(repository)) {
  if (connection_->Ensure())
    Listen();
  else
    failure_ = connection_->Failure();
}

PostgresChangeFeed::~PostgresChangeFeed() {
  if (connection_->Connected() && generation_ == connection_->Generation() &&
      connection_->Run("UNLISTEN " + connection_->QuoteIdentifier(channel_)))
    connection_->NoteListening(channel_, false);
}

int PostgresChangeFeed::Descriptor() const {
  return connection_->Socket();
}

bool PostgresChangeFeed::Listen() {
  failure_.clear();
  const std::string quoted = connection_->QuoteIdentifier(channel_);
  // Quoting an empty name still yields two quote characters, so the channel itself is tested as
  // well as its quoted form.
  if (channel_.empty() || quoted.empty()) {
    failure_ = connection_->Describe() + ": no channel to listen on";
    return false;
  }
  // The schema's check on a new connection may have sent it already.
  if (!connection_->Listening(channel_)) {
    if (!connection_->Run("LISTEN " + quoted)) {
      failure_ = connection_->Failure();
      return false;
    }
    connection_->NoteListening(channel_, true);
  }
  // Noted only on success, so a failed Listen leaves the generations different and the next Check
  // tries again.
  generation_ = connection_->Generation();
  return true;
}

bool PostgresChangeFeed::Check() {
  // Connecting again is the storage's to do, with its bounds: a check
  // never waits for a connection.
  if (!connection_->Connected()) {
    failure_ = connection_->Failure().empty() ? connection_->Describe() + ": not connected"
                                              : connection_->Failure();
    return false;
  }
  bool changed = false;
  if (generation_ != connection_->Generation()) {
    // What was sent while there was no connection was not heard.
    const bool listenedBefore = generation_ != 0;
    if (!Listen())
      return false;
    changed = listenedBefore;
  }
  if (!connection_->ConsumeInput()) {
    failure_ = connection_->Failure();
    return false;
  }
  failure_.clear();
  const int own = connection_->BackendPid();
  std::string channel, payload;
  int sender = 0;
  // The queue is drained even once a change is found, so three notifications waiting together give
  // one true and the next check starts afresh.
  while (connection_->NextNotification(channel, payload, sender))
    changed = changed || (channel == channel_ && payload == repository_ && sender != own);
  return changed;
}
