// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_SERVICES_HISTORY_ENTRY_H
#define ZEQ_SERVICES_HISTORY_ENTRY_H

#include "ZEQUnicodeString.h"

/// One entry of a history group: the same position in each of its five lists.
struct HistoryEntry {
  ZEQUnicodeString name;
  ZEQUnicodeString type;
  ZEQUnicodeString uuid;
  ZEQUnicodeString contextName;
  ZEQUnicodeString contextUuid;
};

#endif
