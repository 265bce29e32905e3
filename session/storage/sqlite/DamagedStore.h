// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_DAMAGED_STORE_H
#define ZEQ_HOST_DAMAGED_STORE_H

#include "Warn.h"

#include <string>

/// What the SQLite store does with a file it cannot read: renamed aside
/// (DATABASE.damaged, then .damaged-2 and so on; never deleted, never over
/// a file moved aside before), its journal with it, and one warning.
class DamagedStore {
public:
  /// Moves the database at `path` of repository `name` aside, saying `why`
  /// it is damaged; false when it could not be moved (said too).
  static bool MoveAside(const std::string& path, const std::string& name, const std::string& why,
                        const Warn& warn);
};

#endif
