// SPDX-License-Identifier: Apache-2.0
#include "ZEQOMModule.h"

#include "HostMonitor.h"

#include <mutex>

namespace {
struct PendingModules {
  std::mutex mutex;
  std::vector<ZEQOMModule*> modules;
};

PendingModules& Pending() {
  // Made on first use, because module objects can be constructed during static initialisation,
  // before this file's own statics are ready.
  static PendingModules* pending = new PendingModules;
  return *pending;
}

ZEQOMModule* registering = nullptr;
} // namespace

ZEQOMModule::ZEQOMModule(const ZEQOMModuleInfo& info) : info_(info) {
  PendingModules& pending = Pending();
  std::lock_guard<std::mutex> lock(pending.mutex);
  pending.modules.push_back(this);
}

bool ZEQOMModule::IsWellFormed() const {
  if (!info_.begin || !info_.end || info_.begin > info_.end)
    return false;
  return *info_.begin == nullptr && *info_.end == nullptr;
}

int ZEQOMModule::RunRegistrations() {
  if (!IsWellFormed())
    return -1;
  HostMonitor::Report("ZEQOMModule::RunRegistrations");
  // Kept so that a registration which runs another module's table gets its own module back as the
  // current one, after an exception too.
  ZEQOMModule* previous = registering;
  registering = this;
  int ran = 0;
  try {
    // The range includes the closing marker. Null entries are skipped wherever they stand, so
    // null, f, null, g, null runs two functions and returns 2.
    for (const ZEQOMRegistration* entry = info_.begin; entry <= info_.end; ++entry) {
      if (!*entry)
        continue;
      (*entry)();
      ++ran;
    }
  } catch (...) {
    registering = previous;
    throw;
  }
  registering = previous;
  return ran;
}

std::vector<ZEQOMModule*> ZEQOMModule::TakeNewModules() {
  PendingModules& pending = Pending();
  std::lock_guard<std::mutex> lock(pending.mutex);
  std::vector<ZEQOMModule*> taken;
  // The swap leaves the pending list empty, so each module is handed out once.
  taken.swap(pending.modules);
  return taken;
}

ZEQOMModule* ZEQOMModule::Registering() { return registering; }
