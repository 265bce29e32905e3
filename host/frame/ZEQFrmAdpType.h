// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_FRM_ADP_TYPE_H
#define ZEQ_FRM_ADP_TYPE_H

#include "ZEQBaseUnknown.h"
#include "ZEQIAdpType.h"

/// The frame's PLM type: a type handle that knows its modeler name.
class ZEQFrmAdpType final : public ZEQBaseUnknown, public ZEQIAdpType {
public:
  explicit ZEQFrmAdpType(const ZEQUnicodeString& modelerName) : modelerName_(modelerName) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return ZEQBaseUnknown::QueryInterface(iid, out);
  }
  ULONG AddRef() override { return ZEQBaseUnknown::AddRef(); }
  ULONG Release() override { return ZEQBaseUnknown::Release(); }
  HRESULT GetTypeModelerName(ZEQUnicodeString& name) override;

protected:
  void* FindInterface(const IID& iid) override;

private:
  ZEQUnicodeString modelerName_;
};

#endif
