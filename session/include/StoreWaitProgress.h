// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_STORE_WAIT_PROGRESS_H
#define ZEQ_HOST_STORE_WAIT_PROGRESS_H

#include <functional>
#include <string>

/// Where a wait for another program's hold on the preference store stands,
/// whatever keeps the store: a front end with a window shows it and may
/// cancel the wait.
struct StoreWaitProgress {
  /// Called between the steps of a wait, a few milliseconds apart, on the
  /// thread that waits; false cancels the wait, which then fails as one that
  /// timed out. A load or save of the same store it starts is refused.
  using Hook = std::function<bool(const StoreWaitProgress&)>;

  const std::string& path; ///< the store waited for, as messages name it (a file, a server)
  int waitedMilliseconds;
  int mostMilliseconds; ///< when the wait gives up
  /// A server that does not answer, rather than another program's hold:
  /// `path` then names the server alone.
  bool silentServer = false;
};

#endif
