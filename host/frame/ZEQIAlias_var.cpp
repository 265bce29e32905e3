// SPDX-License-Identifier: Apache-2.0
#include "ZEQIAlias_var.h"

// Queries once and keeps the reference a successful query gave, which the destructor releases; a
// failure leaves alias_ null.
ZEQIAlias_var::ZEQIAlias_var(IUnknown* object) {
  if (!object)
    return;
  void* found = nullptr;
  result_ = object->QueryInterface(IID_ZEQIAlias, &found);
  if (SUCCEEDED(result_))
    alias_ = static_cast<ZEQIAlias*>(found);
}

ZEQIAlias_var::~ZEQIAlias_var() {
  if (alias_)
    alias_->Release();
}
