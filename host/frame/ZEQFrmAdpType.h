// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_FRM_ADP_TYPE_H
#define ZEQ_FRM_ADP_TYPE_H

#include "ZEQBaseUnknown.h"
#include "ZEQIAdpType.h"

/// The frame's PLM type: a type handle that knows its modeler name. One
/// object serves every component of a type (see ZEQFrmTypeTable); its count,
/// interface pointer and name share a cache line. Its interface is the first
/// base, so that a call through a type handle needs no adjusting thunk.
class alignas(64) ZEQFrmAdpType final : public ZEQIAdpType, public ZEQBaseUnknown {
public:
  // Type names are few and handed out on every judgement: interned, a copy
  // costs no atomic operation.
  explicit ZEQFrmAdpType(const ZEQUnicodeString& modelerName)
      : modelerName_(ZEQUnicodeString::Interned(modelerName)) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return ZEQBaseUnknown::QueryInterface(iid, out);
  }
  ULONG AddRef() override { return ZEQBaseUnknown::AddRef(); }
  ULONG Release() override { return ZEQBaseUnknown::Release(); }
  HRESULT GetTypeModelerName(ZEQUnicodeString& name) override;
  const ZEQUnicodeString& ModelerName() const { return modelerName_; }

protected:
  void* FindInterface(const IID& iid) override;

private:
  ZEQUnicodeString modelerName_;
};

#endif
