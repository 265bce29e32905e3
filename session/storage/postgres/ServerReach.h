// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SERVER_REACH_H
#define ZEQ_HOST_SERVER_REACH_H

#include <functional>
#include <set>
#include <string>

/// What the storages and the change feed of one settings server share:
/// whether the server answered at the last try, whether its being
/// unreachable was told already, and the channel its saves notify.
class ServerCopyStorage;

struct ServerReach {
  bool offline = false;   ///< the last load or save did not reach the server
  bool announced = false; ///< that was told once; told again after it answered
  std::string channel;    ///< the role's channel; empty until the server answered
  /// Called after every load or save that talked to the server: its answers
  /// may have brought notifications the socket no longer shows.
  std::function<void()> talked;
  /// The storages alive, whose copies the session's end writes.
  std::set<ServerCopyStorage*> copies;
};

#endif
