// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_IPLM_COMPONENT_H
#define ZEQ_IPLM_COMPONENT_H

#include "IUnknown.h"

class ZEQIAdpType;

extern const IID IID_ZEQIPLMComponent;

/// A PLM component.
class ZEQIPLMComponent : public IUnknown {
public:
  /// Sets `type` to the component's type handle with one reference, or to
  /// null (and returns E_FAIL) when the component has no type.
  virtual HRESULT GetAdpType(ZEQIAdpType*& type) = 0;

protected:
  ~ZEQIPLMComponent() = default;
};

#endif
