// SPDX-License-Identifier: Apache-2.0
#include "ZEQFrmEditor.h"

#include "HostMetaObject.h"
#include "HostMonitor.h"
#include "ZEQCSO.h"
#include "ZEQFrmSelectionRoot.h"

// Builds editors and passes selections on to their root. Make assembles a path with an optional
// top element and an optional CSO, then drops its own references, so that the path and the editor
// are what keep the two alive. Select replaces the root's selection before the CSO announces the
// change, so that whoever reads the selection on that notice finds the new one.
ZEQFrmEditor::ZEQFrmEditor(const ZEQPathElement& activePath, ZEQCSO* cso)
    : activePath_(activePath), cso_(cso) {
  if (cso_)
    cso_->AddRef();
}

ZEQFrmEditor::~ZEQFrmEditor() {
  if (cso_)
    cso_->Release();
}

const ZEQPathElement& ZEQFrmEditor::GetActivePath() const {
  HostMonitor::Report("ZEQFrmEditor::GetActivePath");
  return activePath_;
}

ZEQCSO* ZEQFrmEditor::GetCSO() const {
  HostMonitor::Report("ZEQFrmEditor::GetCSO");
  return cso_;
}

ZEQMetaClass* ZEQFrmEditor::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  return HostMetaObject(cache, "ZEQFrmEditor", TypeOfClassImplementation,
                        &ZEQBaseUnknown::MetaObject, sizeof(ZEQFrmEditor));
}

ZEQFrmEditor* ZEQFrmEditor::Make(TopElement top, bool withCSO) {
  ZEQBaseUnknown* element = nullptr;
  ZEQFrmSelectionRoot* root = nullptr;
  if (top == TopElement::Selection) {
    root = new ZEQFrmSelectionRoot;
    element = root;
  } else if (top == TopElement::Plain) {
    element = new ZEQBaseUnknown;
  }
  // A null element is right for None only; for the others the allocation failed, and nothing
  // exists yet to release.
  if (top != TopElement::None && !element)
    return nullptr;
  ZEQCSO* cso = withCSO ? new ZEQCSO : nullptr;
  ZEQFrmEditor* editor = nullptr;
  // When a CSO was wanted but could not be had, editor stays null and the releases below still
  // run, so the top element is given back.
  if (!withCSO || cso) {
    ZEQPathElement path(element ? std::vector<ZEQBaseUnknown*>{element}
                                : std::vector<ZEQBaseUnknown*>{});
    editor = new ZEQFrmEditor(path, cso);
  }
  // For Plain and None root is null, which is what makes Select answer false.
  if (editor)
    editor->selectionRoot_ = root;
  if (element)
    element->Release(); // the path holds it
  if (cso)
    cso->Release(); // the editor holds it
  return editor;
}

bool ZEQFrmEditor::Select(const std::vector<ZEQFrmPLMComponent*>& components,
                          const std::vector<ZEQFrmPLMComponent*>& contexts) {
  if (!selectionRoot_)
    return false;
  selectionRoot_->SetSelection(components, contexts);
  if (cso_)
    cso_->NotifyChange();
  return true;
}
