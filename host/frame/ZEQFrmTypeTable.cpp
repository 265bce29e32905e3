// SPDX-License-Identifier: Apache-2.0
#include "ZEQFrmTypeTable.h"

#include "ZEQFrmAdpType.h"

// Interns type objects by modeler name, so that lookups with equal names yield the same pointer
// until Clear empties the map.
void ZEQFrmTypeTable::Clear() {
  for (auto& entry : types_)
    entry.second->Release();
  types_.clear();
}

ZEQFrmAdpType* ZEQFrmTypeTable::Get(const ZEQUnicodeString& modelerName) {
  const ZEQUnicodeView name = modelerName.View();
  auto found = types_.find(name);
  if (found != types_.end())
    return found->second;
  auto* type = new ZEQFrmAdpType(modelerName);
  if (type)
    types_.emplace(name.ToUtf16(), type);
  return type;
}
