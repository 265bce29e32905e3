// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_IIMM_EXTENDED_SELECTION_H
#define ZEQ_IIMM_EXTENDED_SELECTION_H

#include "IUnknown.h"

class ZEQListPtrZEQIPLMComponent;

extern const IID IID_ZEQIImmExtendedSelection;

/// The selection of an editor as PLM components and their contexts.
class ZEQIImmExtendedSelection : public IUnknown {
public:
  /// Appends the selected components and their contexts to the lists, one
  /// reference per non-null element.
  virtual HRESULT GetSelection(ZEQListPtrZEQIPLMComponent& components,
                               ZEQListPtrZEQIPLMComponent& contexts) = 0;

protected:
  ~ZEQIImmExtendedSelection() = default;
};

#endif
