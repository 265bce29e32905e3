// SPDX-License-Identifier: Apache-2.0
#include "ZEQFrmPLMComponent.h"

#include "HostMonitor.h"
#include "ZEQFrmAdpType.h"

ZEQFrmPLMComponent::ZEQFrmPLMComponent(const ZEQUnicodeString& displayName, ZEQFrmAdpType* type,
                                       bool hasAlias)
    : type_(type), hasAlias_(hasAlias), displayName_(displayName) {
  if (type_)
    type_->AddRef();
}

ZEQFrmPLMComponent::~ZEQFrmPLMComponent() {
  if (type_)
    type_->Release();
}

HRESULT ZEQFrmPLMComponent::GetAdpType(ZEQIAdpType*& type) {
  HostMonitor::Report("GetAdpType");
  type = nullptr;
  if (!type_)
    return E_FAIL;
  type_->AddRef();
  type = type_;
  return S_OK;
}

ZEQUnicodeString ZEQFrmPLMComponent::GetAlias() {
  HostMonitor::Report("GetAlias");
  return displayName_;
}

void* ZEQFrmPLMComponent::FindInterface(const IID& iid) {
  if (iid == IID_ZEQIPLMComponent)
    return static_cast<ZEQIPLMComponent*>(this);
  if (iid == IID_ZEQIAlias)
    return hasAlias_ ? static_cast<ZEQIAlias*>(this) : nullptr;
  return ZEQBaseUnknown::FindInterface(iid);
}
