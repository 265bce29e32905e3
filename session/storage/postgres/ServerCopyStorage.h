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
/// the server; what it answered is written into the copy when the server
/// is next missed, and when the storage goes (a write of the copy at every
/// answer would cost each save a sync of the disk). While the server
/// cannot be reached (or refuses), loads read the copy and saves fail, so
/// that the repository keeps the change and the kept queue holds it until
/// the server takes it; that is told in one line, once until the server
/// answers again.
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

private:
  /// Notes that the server answered, and writes what it holds into the copy.
  void Reached(const ZEQPreferenceValues& values);
  /// Notes that it did not, telling so once, and brings the copy up to
  /// what the server last held.
  void Missed();
  void WriteCopy();

  std::unique_ptr<PostgresPreferenceStorage> server_;
  std::unique_ptr<ZEQPreferenceStorage> copy_;
  std::shared_ptr<ServerReach> reach_;
  Warn warn_;
  std::string failure_;
  ZEQPreferenceValues held_; // what the server last held
  bool copyBehind_ = false;  // the copy lacks some of it
};

#endif
