// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_FRM_SELECTION_ROOT_H
#define ZEQ_FRM_SELECTION_ROOT_H

#include "ZEQBaseUnknown.h"
#include "ZEQIImmExtendedSelection.h"

#include <vector>

class ZEQFrmPLMComponent;

/// The root object of an editor's active path: it knows the editor's
/// selection and hands it out through ZEQIImmExtendedSelection.
class ZEQFrmSelectionRoot : public ZEQBaseUnknown, public ZEQIImmExtendedSelection {
public:
  ZEQFrmSelectionRoot() = default;
  ~ZEQFrmSelectionRoot() override;

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return ZEQBaseUnknown::QueryInterface(iid, out);
  }
  ULONG AddRef() override { return ZEQBaseUnknown::AddRef(); }
  ULONG Release() override { return ZEQBaseUnknown::Release(); }

  /// Appends the selection, one new reference per non-null element.
  HRESULT GetSelection(ZEQListPtrZEQIPLMComponent& components,
                       ZEQListPtrZEQIPLMComponent& contexts) override;

  /// Replaces the selection; null entries stand for null elements. The root
  /// holds one reference to each component it keeps.
  void SetSelection(const std::vector<ZEQFrmPLMComponent*>& components,
                    const std::vector<ZEQFrmPLMComponent*>& contexts);

protected:
  void* FindInterface(const IID& iid) override;

private:
  void Drop();
  std::vector<ZEQFrmPLMComponent*> components_;
  std::vector<ZEQFrmPLMComponent*> contexts_;
};

#endif
