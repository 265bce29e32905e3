// SPDX-License-Identifier: Apache-2.0
#include "InstanceKeeper.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// The kernel tears down the last reference to a notification instance that
// had watches only once a grace period has passed: tens of milliseconds,
// which a process that ends holding one spends after its exit and before its
// parent learns of it. At exit, a keeper sharing this process's memory takes
// a copy of each instance still open and holds it until this process is
// gone, so that the teardown is the keeper's, which nobody waits on.
constexpr int MostKept = 16;
struct Kept {
  std::mutex lock;
  int count = 0;
  int descriptors[MostKept] = {};
  bool registered = false;
};
Kept& KeptInstances() {
  static Kept* kept = new Kept; // still there when the exit handler runs
  return *kept;
}

// What the keeper holds: the sorted descriptors to keep, among them the read
// end of a pipe whose write end goes with this process.
struct KeeperWork {
  int count = 0;
  int keep[MostKept + 1] = {};
  int gone = -1;
};
KeeperWork keeperWork;
alignas(64) char keeperStack[64 * 1024];

// Runs in the keeper: raw system calls only, which no checker's wrapper
// sees, on its own stack, with every signal blocked, so that nothing of
// this process's state is touched.
__attribute__((no_sanitize("address"))) int Keep(void*) {
  unsigned int from = 0;
  for (int i = 0; i < keeperWork.count; ++i) {
    const auto fd = static_cast<unsigned int>(keeperWork.keep[i]);
    if (fd > from)
      syscall(SYS_close_range, from, fd - 1, 0);
    from = fd + 1;
  }
  syscall(SYS_close_range, from, ~0U, 0);
  char byte;
  while (syscall(SYS_read, keeperWork.gone, &byte, 1) < 0 && errno == EINTR) {
  }
  return 0; // the instances' teardown happens in this exit
}

void HandOffAtExit() {
  Kept& kept = KeptInstances();
  std::lock_guard<std::mutex> hold(kept.lock);
  if (kept.count == 0)
    return;
  int gone[2];
  if (pipe2(gone, O_CLOEXEC) != 0)
    return; // the teardown is this process's, as without a keeper
  keeperWork.count = 0;
  for (int i = 0; i < kept.count; ++i)
    keeperWork.keep[keeperWork.count++] = kept.descriptors[i];
  keeperWork.keep[keeperWork.count++] = gone[0];
  keeperWork.gone = gone[0];
  std::sort(keeperWork.keep, keeperWork.keep + keeperWork.count);
  sigset_t all, was;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &was);
  // No exit signal: the keeper outlives this process and is reaped by
  // whoever adopts it.
  clone(&Keep, keeperStack + sizeof keeperStack, CLONE_VM, nullptr);
  pthread_sigmask(SIG_SETMASK, &was, nullptr);
  close(gone[0]);
  // gone[1] stays open until this process has ended.
}

// Not under the thread checker, whose handling of a clone assumes a child
// with memory of its own.
#ifdef __SANITIZE_THREAD__
constexpr bool KeeperAtExit = false;
#else
constexpr bool KeeperAtExit = true;
#endif
} // namespace

void InstanceKeeper::Keep(int descriptor) {
  Kept& kept = KeptInstances();
  std::lock_guard<std::mutex> hold(kept.lock);
  if (!KeeperAtExit || kept.count == MostKept)
    return;
  kept.descriptors[kept.count++] = descriptor;
  if (!kept.registered)
    kept.registered = std::atexit(&HandOffAtExit) == 0;
}

void InstanceKeeper::Forget(int descriptor) {
  Kept& kept = KeptInstances();
  std::lock_guard<std::mutex> hold(kept.lock);
  int* end = std::remove(kept.descriptors, kept.descriptors + kept.count, descriptor);
  kept.count = static_cast<int>(end - kept.descriptors);
}
