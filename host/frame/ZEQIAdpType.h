// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_IADP_TYPE_H
#define ZEQ_IADP_TYPE_H

#include "IUnknown.h"
#include "ZEQUnicodeString.h"

extern const IID IID_ZEQIAdpType;

/// The handle of a PLM type.
class ZEQIAdpType : public IUnknown {
public:
  /// Writes the name of the modeler that defines the type.
  virtual HRESULT GetTypeModelerName(ZEQUnicodeString& name) = 0;

protected:
  ~ZEQIAdpType() = default;
};

#endif
