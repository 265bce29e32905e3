// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SERVER_COPY_STORAGE_H
#define ZEQ_HOST_SERVER_COPY_STORAGE_H

#include "ZEQPreferenceStorage.h"

#include <functional>
#include <memory>
#include <string>

class PostgresPreferenceStorage;
struct ServerReach;

/// A repository kept on a settings server, with this workstation's copy of
/// what the server last held in the settings folder. Loads and saves go to
/// the server; what it answered is written into the copy once the server
/// has been quiet a while after a take-in that brought something new (the
/// change feed's WriteTakenIn), when the server is next missed, at the
/// session's end (WriteCopy) and when the storage goes: a write of the copy
/// at every save would cost each a sync of the disk, at every look one for
/// nothing, and at every take-in one between a commit and the next. While the server cannot be
/// reached (or refuses), loads read the copy and saves fail, so that the repository keeps the
/// change and the kept queue holds it until the server takes it; that is told in one line, once
/// until the server answers again.
///
/// A save that changes nothing of what the last load or save gave (the
/// server's answer, or the copy while it is missed) is not sent: it would
/// lock and read the repository to write nothing, or fail for nothing.
class ServerCopyStorage : public ZEQPreferenceStorage {
public:
  using Warn = std::function<void(const std::string&)>;

  ServerCopyStorage(std::unique_ptr<PostgresPreferenceStorage> server,
                    std::unique_ptr<ZEQPreferenceStorage> copy, std::shared_ptr<ServerReach> reach,
                    Warn warn);
  ~ServerCopyStorage() override;

  bool Load(ZEQPreferenceValues& values) override;
  bool Apply(const Change& change, ZEQPreferenceValues& values) override;
  std::string Failure() const override { return failure_; }
  void SetWaiting(bool waiting) override;
  /// Brings the copy up to what the server last held, when it lags.
  void WriteCopy();
  /// Whether a take-in brought what the copy lacks.
  bool TakenIn() const { return takenIn_; }
  /// WriteCopy, when a take-in brought something.
  void WriteTakenIn();

private:
  /// Notes that the server answered with `values`.
  void Reached(const ZEQPreferenceValues& values);
  /// Notes that it did not, telling so once, and brings the copy up to
  /// what the server last held.
  void Missed();

  std::unique_ptr<PostgresPreferenceStorage> server_;
  std::unique_ptr<ZEQPreferenceStorage> copy_;
  std::shared_ptr<ServerReach> reach_;
  Warn warn_;
  std::string failure_;
  ZEQPreferenceValues held_; // what the server last held
  bool heldNow_ = false;     // the last load or save gave held_
  bool loaded_ = false;      // a load reached the server: later ones are take-ins
  bool copyBehind_ = false;  // the copy lacks some of held_
  bool takenIn_ = false;     // since a load after the first
  // What the last load gave, when the server was missed: a save that
  // changes nothing of it has nothing for the server either.
  ZEQPreferenceValues copyRead_;
  bool readFromCopy_ = false;
};

#endif
