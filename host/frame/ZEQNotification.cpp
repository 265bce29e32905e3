// SPDX-License-Identifier: Apache-2.0
#include "ZEQNotification.h"

#include "HostMetaObject.h"
#include "HostMonitor.h"
#include "ZEQCSOChangeNotification.h"

// Builds the meta-classes of two notification classes, each cached in its own static; the change
// notification names ZEQNotification as its base, so the base's meta-class exists first.
ZEQMetaClass* ZEQNotification::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  return HostMetaObject(cache, "ZEQNotification", TypeOfClassImplementation,
                        &ZEQBaseUnknown::MetaObject, sizeof(ZEQNotification));
}

const char* ZEQCSOChangeNotification::ClassName() {
  HostMonitor::Report("ZEQCSOChangeNotification::ClassName");
  return "ZEQCSOChangeNotification";
}

ZEQMetaClass* ZEQCSOChangeNotification::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  // The base is passed as a function, called only when the cache is empty.
  return HostMetaObject(cache, "ZEQCSOChangeNotification", TypeOfClassImplementation,
                        &ZEQNotification::MetaObject, sizeof(ZEQCSOChangeNotification));
}
