// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_IUNKNOWN_H
#define ZEQ_IUNKNOWN_H

#include "ZEQResult.h"

extern const IID IID_IUnknown;

/// The root of every interface: reference counting and interface queries.
/// Objects are never deleted through this type, hence no virtual destructor.
class IUnknown {
public:
  /// Gives the interface named by `iid` with one reference, or sets `*out`
  /// to null and returns a negative code when it is not supported.
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  /// Drops one reference; the object is destroyed when the last one goes.
  virtual ULONG Release() = 0;

protected:
  ~IUnknown() = default;
};

#endif
