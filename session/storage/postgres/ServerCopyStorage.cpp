// SPDX-License-Identifier: Apache-2.0
#include "ServerCopyStorage.h"

#include "PostgresPreferenceStorage.h"
#include "ServerReach.h"

namespace {
bool Same(const ZEQPreferenceValue& a, const ZEQPreferenceValue& b) {
  return a.kind == b.kind &&
         (a.kind == ZEQPreferenceValue::Text ? a.text == b.text : a.integers == b.integers);
}

bool SameValues(const ZEQPreferenceValues& a, const ZEQPreferenceValues& b) {
  if (a.size() != b.size())
    return false;
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
    if (x->first != y->first || !Same(x->second, y->second))
      return false;
  return true;
}
} // namespace

ServerCopyStorage::ServerCopyStorage(std::unique_ptr<PostgresPreferenceStorage> server,
                                     std::unique_ptr<ZEQPreferenceStorage> copy,
                                     std::shared_ptr<ServerReach> reach, Warn warn)
    : server_(std::move(server)), copy_(std::move(copy)), reach_(std::move(reach)),
      warn_(std::move(warn)) {
  reach_->copies.insert(this);
}

ServerCopyStorage::~ServerCopyStorage() {
  reach_->copies.erase(this);
  WriteCopy();
}

bool ServerCopyStorage::Load(ZEQPreferenceValues& values) {
  failure_.clear();
  if (server_->Load(values)) {
    Reached(values);
    // A take-in that brought something new is what an offline start
    // afterwards must show; the first load is written at the session's
    // end, with what the session made of it.
    takenIn_ = takenIn_ || (loaded_ && copyBehind_);
    loaded_ = true;
    return true;
  }
  Missed();
  // The copy is what this workstation last had from the server.
  heldNow_ = false;
  readFromCopy_ = copy_->Load(values);
  copyRead_ = readFromCopy_ ? values : ZEQPreferenceValues();
  if (readFromCopy_)
    return true;
  failure_ = copy_->Failure();
  return false;
}

bool ServerCopyStorage::Apply(const Change& change, ZEQPreferenceValues& values) {
  failure_.clear();
  if (heldNow_ || readFromCopy_) {
    ZEQPreferenceValues tried = heldNow_ ? held_ : copyRead_;
    std::set<std::string> changed;
    change(tried, changed);
    if (changed.empty()) {
      values = std::move(tried);
      return true;
    }
  }
  if (server_->Apply(change, values)) {
    Reached(values);
    return true;
  }
  if (server_->WasHeld()) {
    failure_ = "on the settings server " + server_->Failure();
    return false;
  }
  Missed();
  // Not written anywhere: the repository keeps the change, and the kept
  // queue what it recorded, until the server takes it. The queue lies in
  // the settings folder, which the copy's first write makes.
  ZEQPreferenceValues copied;
  copy_->Apply([](ZEQPreferenceValues&, std::set<std::string>&) {}, copied);
  failure_ = "on the settings server " + server_->Failure();
  return false;
}

void ServerCopyStorage::SetWaiting(bool waiting) {
  // The saves are the server's; the copy, written when the server is
  // missed and at the end, still waits for this workstation's others.
  server_->SetWaiting(waiting);
}

void ServerCopyStorage::Reached(const ZEQPreferenceValues& values) {
  reach_->offline = false;
  reach_->announced = false;
  reach_->channel = server_->Channel();
  if (reach_->talked)
    reach_->talked();
  heldNow_ = true;
  readFromCopy_ = false;
  copyRead_.clear();
  if (SameValues(held_, values))
    return;
  held_ = values;
  copyBehind_ = true;
}

void ServerCopyStorage::WriteTakenIn() {
  if (!takenIn_)
    return;
  // Asked for once: a copy that cannot be written now waits for the next
  // take-in or the session's end.
  takenIn_ = false;
  WriteCopy();
}

void ServerCopyStorage::WriteCopy() {
  if (!copyBehind_)
    return;
  ZEQPreferenceValues copied;
  // A copy that cannot be written now is written at the next chance; the
  // server holds it meanwhile.
  takenIn_ = false;
  copyBehind_ = !copy_->Apply(
      [this](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
        for (const auto& [key, value] : held_) {
          auto found = stored.find(key);
          if (found != stored.end() && Same(found->second, value))
            continue;
          stored[key] = value;
          changed.insert(key);
        }
      },
      copied);
}

void ServerCopyStorage::Missed() {
  WriteCopy();
  reach_->offline = true;
  if (reach_->talked)
    reach_->talked();
  if (reach_->announced)
    return;
  reach_->announced = true;
  warn_("the settings server " + server_->Failure() +
        "; working from this workstation's copy, changes kept until the server takes them");
}
