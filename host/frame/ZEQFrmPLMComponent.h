// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_FRM_PLM_COMPONENT_H
#define ZEQ_FRM_PLM_COMPONENT_H

#include "ZEQBaseUnknown.h"
#include "ZEQIAlias.h"
#include "ZEQIPLMComponent.h"

class ZEQFrmAdpType;

/// The frame's PLM component: a display name, an optional type, and
/// optionally no ZEQIAlias at all.
///
/// A refresh walks thousands of components and touches of each only its
/// reference count, the interface pointer it calls through and its type, so
/// these lie in the object's first cache line, and objects start on one.
/// Components are made in the frame's pool (ZEQFrmObjectPool), side by side
/// in the order they are made, so that a walk of a selection is sequential.
/// The interface a filter calls through is the first base, so that its calls
/// reach the object's code with no thunk adjusting the object's address.
class alignas(64) ZEQFrmPLMComponent final : public ZEQIPLMComponent,
                                             public ZEQBaseUnknown,
                                             public ZEQIAlias {
public:
  /// Holds one reference to `type` when it is not null.
  ZEQFrmPLMComponent(const ZEQUnicodeString& displayName, ZEQFrmAdpType* type, bool hasAlias);
  ~ZEQFrmPLMComponent() override;

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return ZEQBaseUnknown::QueryInterface(iid, out);
  }
  ULONG AddRef() override { return ZEQBaseUnknown::AddRef(); }
  ULONG Release() override { return ZEQBaseUnknown::Release(); }

  HRESULT GetAdpType(ZEQIAdpType*& type) override;
  ZEQUnicodeString GetAlias() override;

  const ZEQUnicodeString& DisplayName() const { return displayName_; }
  ZEQFrmAdpType* Type() const { return type_; }

  /// From the frame's pool, through the modeler's allocation faults; null
  /// when no memory can be had.
  static void* operator new(std::size_t size, std::align_val_t alignment) noexcept;
  static void operator delete(void* memory, std::align_val_t alignment) noexcept;

protected:
  void* FindInterface(const IID& iid) override;

private:
  ZEQFrmAdpType* type_;
  bool hasAlias_;
  ZEQUnicodeString displayName_;
};

#endif
