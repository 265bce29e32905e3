// SPDX-License-Identifier: Apache-2.0
#include "om_guard.h"

#include "HostMonitor.h"

#include <mutex>

namespace {
std::recursive_mutex& ModelerLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex; // outlives every module
  return *lock;
}
} // namespace

om_guard::om_guard() {
  // Reported before the lock is taken, so a thread that has to wait has already made its report.
  HostMonitor::Report("om_guard");
  ModelerLock().lock();
}

// Undoes one lock() only; with nested guards the mutex is freed when the outermost goes.
om_guard::~om_guard() { ModelerLock().unlock(); }
