// SPDX-License-Identifier: Apache-2.0
#include "ZEQRawCollPV.h"

// Reserves slots on construction when the size is positive; emptying asks for the storage back
// only for 1.
ZEQRawCollPV::ZEQRawCollPV(int initialSize) {
  if (initialSize > 0)
    slots_.reserve(static_cast<std::size_t>(initialSize));
}

void ZEQRawCollPV::RemoveAll(int memoryHandling) {
  slots_.clear();
  if (memoryHandling == 1)
    slots_.shrink_to_fit();
}
