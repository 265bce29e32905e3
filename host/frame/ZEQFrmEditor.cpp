#include "ZEQFrmEditor.h"

#include "HostMetaObject.h"
#include "HostMonitor.h"
#include "ZEQCSO.h"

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
