// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_IALIAS_VAR_H
#define ZEQ_IALIAS_VAR_H

#include "ZEQIAlias.h"

/// Holds the ZEQIAlias of an object, or null, and releases it when destroyed.
class ZEQIAlias_var {
public:
  ZEQIAlias_var() = default;
  /// Queries `object` for ZEQIAlias; a null object gives a null holder.
  explicit ZEQIAlias_var(IUnknown* object);
  ~ZEQIAlias_var();
  ZEQIAlias_var(const ZEQIAlias_var&) = delete;
  ZEQIAlias_var& operator=(const ZEQIAlias_var&) = delete;

  bool IsNull() const { return alias_ == nullptr; }
  bool operator!() const { return IsNull(); }
  ZEQIAlias* operator->() const { return alias_; }
  ZEQIAlias* Get() const { return alias_; }
  /// The result of the query made at construction (E_FAIL for a null object).
  HRESULT QueryResult() const { return result_; }

private:
  ZEQIAlias* alias_ = nullptr;
  HRESULT result_ = E_FAIL;
};

#endif
