// SPDX-License-Identifier: Apache-2.0
#include "ZEQFrmTypeTable.h"

#include "ZEQFrmAdpType.h"

void ZEQFrmTypeTable::Clear() {
  for (auto& entry : types_)
    entry.second->Release();
  types_.clear();
}

ZEQFrmAdpType* ZEQFrmTypeTable::Get(const ZEQUnicodeString& modelerName) {
  const std::u16string_view name = modelerName.View();
  auto found = types_.find(name);
  if (found != types_.end())
    return found->second;
  auto* type = new ZEQFrmAdpType(modelerName);
  if (type)
    types_.emplace(std::u16string(name), type);
  return type;
}
