// SPDX-License-Identifier: Apache-2.0
#include "ZEQFrmAdpType.h"

// Answers what a type handle is asked: its stored modeler name and its own interface, with other
// identifiers left to the base class.
HRESULT ZEQFrmAdpType::GetTypeModelerName(ZEQUnicodeString& name) {
  name = modelerName_;
  return S_OK;
}

void* ZEQFrmAdpType::FindInterface(const IID& iid) {
  if (iid == IID_ZEQIAdpType)
    return static_cast<ZEQIAdpType*>(this);
  return ZEQBaseUnknown::FindInterface(iid);
}
