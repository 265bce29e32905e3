// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_DAMAGED_STORE_H
#define ZEQ_HOST_DAMAGED_STORE_H

#include "Warn.h"

#include <set>
#include <string>

/// What the SQLite store does with a file it cannot read: renamed aside
/// (DATABASE.damaged, then .damaged-2 and so on; never deleted, never over
/// a file moved aside before), its journal with it. Each kind of damage is
/// told once: a file damaged again and again in the same way (one swapped
/// in by another program, round after round) is moved aside every time, but
/// one line says what the user needs to know.
class DamagedStore {
public:
  /// The store at `path` of repository `name`.
  DamagedStore(std::string path, std::string name);

  /// Moves the database aside, saying `why` it is damaged through `warn`
  /// unless that was said before; false when it could not be moved (said
  /// too, once for each reason).
  bool MoveAside(const std::string& why, const Warn& warn);

private:
  std::string path_;
  std::string name_;
  std::set<std::string> told_; // the kinds of damage said, and what kept a move from happening
};

#endif
