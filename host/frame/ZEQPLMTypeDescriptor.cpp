// SPDX-License-Identifier: Apache-2.0
#include "ZEQPLMTypeDescriptor.h"

#include "HostMonitor.h"
#include "ZEQIAdpType.h"

// Forwards the name query to a borrowed type handle, which must outlive the descriptor; a null
// handle is accepted here and answered with E_FAIL later.
ZEQPLMTypeDescriptor::ZEQPLMTypeDescriptor(ZEQIAdpType* type) : type_(type) {
  HostMonitor::Report("ZEQPLMTypeDescriptor");
}

HRESULT ZEQPLMTypeDescriptor::GetModelerName(ZEQUnicodeString& name) const {
  HostMonitor::Report("GetModelerName");
  if (!type_)
    return E_FAIL;
  return type_->GetTypeModelerName(name);
}
