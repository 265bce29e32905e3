// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_PLM_TYPE_DESCRIPTOR_H
#define ZEQ_PLM_TYPE_DESCRIPTOR_H

#include "ZEQResult.h"

class ZEQIAdpType;
class ZEQUnicodeString;

/// Describes a PLM type from its handle, which it borrows.
class ZEQPLMTypeDescriptor {
public:
  explicit ZEQPLMTypeDescriptor(ZEQIAdpType* type);
  /// Writes the type's modeler name into `name`; E_FAIL, with `name`
  /// untouched, when there is no type.
  HRESULT GetModelerName(ZEQUnicodeString& name) const;

private:
  ZEQIAdpType* type_;
};

#endif
