// SPDX-License-Identifier: Apache-2.0
#include "ZEQFrmSelectionRoot.h"

#include "HostMonitor.h"
#include "ZEQFrmPLMComponent.h"
#include "ZEQListPtrZEQIPLMComponent.h"

// Holds the selected components and their contexts, one reference per entry, and hands both out
// through ZEQIImmExtendedSelection. SetSelection replaces the two lists together; GetSelection
// appends them to the caller's lists, taking a reference for each component. Null entries are kept
// both ways, so positions and counts stay as given.
ZEQFrmSelectionRoot::~ZEQFrmSelectionRoot() { Drop(); }

// A component that is in both lists is released twice, which matches the reference SetSelection
// took for each entry.
void ZEQFrmSelectionRoot::Drop() {
  for (auto* list : {&components_, &contexts_}) {
    for (ZEQFrmPLMComponent* c : *list)
      if (c)
        c->Release();
    list->clear();
  }
}

void ZEQFrmSelectionRoot::SetSelection(const std::vector<ZEQFrmPLMComponent*>& components,
                                       const std::vector<ZEQFrmPLMComponent*>& contexts) {
  for (auto* list : {&components, &contexts})
    for (ZEQFrmPLMComponent* c : *list)
      if (c)
        c->AddRef();
  // The new references are taken before this, so a component in both the old and the new selection
  // survives even when only this root holds it.
  Drop();
  components_ = components;
  contexts_ = contexts;
}

HRESULT ZEQFrmSelectionRoot::GetSelection(ZEQListPtrZEQIPLMComponent& components,
                                          ZEQListPtrZEQIPLMComponent& contexts) {
  HostMonitor::Report("GetSelection", [&] {
    return std::vector<std::string>{std::to_string(components_.size()),
                                    std::to_string(contexts_.size())};
  });
  auto handOut = [](const std::vector<ZEQFrmPLMComponent*>& from, ZEQListPtrZEQIPLMComponent& to) {
    to.Reserve(static_cast<int>(from.size()));
    for (ZEQFrmPLMComponent* c : from) {
      if (c)
        c->AddRef();
      to.Append(c ? static_cast<ZEQIPLMComponent*>(c) : nullptr);
    }
  };
  handOut(components_, components);
  handOut(contexts_, contexts);
  return S_OK;
}

void* ZEQFrmSelectionRoot::FindInterface(const IID& iid) {
  if (iid == IID_ZEQIImmExtendedSelection)
    return static_cast<ZEQIImmExtendedSelection*>(this);
  return ZEQBaseUnknown::FindInterface(iid);
}
