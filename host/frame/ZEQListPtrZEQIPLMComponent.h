// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_LIST_PTR_IPLM_COMPONENT_H
#define ZEQ_LIST_PTR_IPLM_COMPONENT_H

#include "ZEQRawCollPV.h"

class ZEQIPLMComponent;

/// A list of component pointers, indexed from 1. Entries may be null; each
/// non-null entry carries one reference, which whoever receives the list
/// releases. The list itself releases nothing.
class ZEQListPtrZEQIPLMComponent : public ZEQRawCollPV {
public:
  explicit ZEQListPtrZEQIPLMComponent(int initialSize = 0) : ZEQRawCollPV(initialSize) {}

  void Append(ZEQIPLMComponent* component) { ZEQRawCollPV::Append(component); }
  ZEQIPLMComponent* operator[](int i) const {
    return static_cast<ZEQIPLMComponent*>(ZEQRawCollPV::operator[](i));
  }
  void Set(int i, ZEQIPLMComponent* component) { ZEQRawCollPV::operator[](i) = component; }
};

#endif
