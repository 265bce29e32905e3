// SPDX-License-Identifier: Apache-2.0
#include "ZEQFrmWindow.h"

#include "HostMetaObject.h"
#include "HostMonitor.h"
#include "ZEQFrmEditor.h"

// Ties a named window to its editor by one counted reference, taken here and given back in the
// destructor, and supplies the window's event names and its lazily made meta-class.
ZEQFrmWindow::ZEQFrmWindow(const std::string& name, ZEQFrmEditor* editor)
    : name_(name), editor_(editor) {
  if (editor_)
    editor_->AddRef();
}

ZEQFrmWindow::~ZEQFrmWindow() {
  if (editor_)
    editor_->Release();
}

const char* ZEQFrmWindow::WINDOW_ACTIVATED() {
  // The report comes first, so an armed fault throws before the name is returned.
  HostMonitor::Report("ZEQFrmWindow::WINDOW_ACTIVATED");
  return "ZEQFrmWindow.Activated";
}

const char* ZEQFrmWindow::WINDOW_DELETED() {
  HostMonitor::Report("ZEQFrmWindow::WINDOW_DELETED");
  return "ZEQFrmWindow.Deleted";
}

ZEQMetaClass* ZEQFrmWindow::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  return HostMetaObject(cache, "ZEQFrmWindow", TypeOfClassImplementation,
                        &ZEQBaseUnknown::MetaObject, sizeof(ZEQFrmWindow));
}
