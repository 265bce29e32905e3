// SPDX-License-Identifier: Apache-2.0
#include "ZEQFrmPLMComponent.h"

#include "HostMonitor.h"
#include "ZEQFrmAdpType.h"
#include "ZEQFrmObjectPool.h"

namespace {
ZEQFrmObjectPool& Pool() {
  // Never destroyed: objects may outlive statics.
  static auto* pool = new ZEQFrmObjectPool(sizeof(ZEQFrmPLMComponent));
  return *pool;
}
} // namespace

// The class is final: every object is one cell.
static_assert(alignof(ZEQFrmPLMComponent) <= ZEQFrmObjectPool::CellAlignment);

void* ZEQFrmPLMComponent::operator new(std::size_t, std::align_val_t) noexcept {
  if (HostMonitor::Instance().AllocationFails())
    return nullptr;
  return Pool().Allocate();
}

void ZEQFrmPLMComponent::operator delete(void* memory, std::align_val_t) noexcept {
  Pool().Free(memory);
}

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
  // Read once: after the count's locked operation, a second read of the
  // member would wait for it.
  ZEQFrmAdpType* own = type_;
  type = nullptr;
  if (!own)
    return E_FAIL;
  own->AddRef();
  type = own;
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
