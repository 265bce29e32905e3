// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_IALIAS_H
#define ZEQ_IALIAS_H

#include "IUnknown.h"
#include "ZEQUnicodeString.h"

extern const IID IID_ZEQIAlias;

/// Gives an object's display name.
class ZEQIAlias : public IUnknown {
public:
  virtual ZEQUnicodeString GetAlias() = 0;

protected:
  ~ZEQIAlias() = default;
};

#endif
