// SPDX-License-Identifier: Apache-2.0
#include "ZEQIAfrStatusBarAddin.h"

#include "HostMetaObject.h"

// Answers its own interface identifier and leaves others to the base; the cast fixes the pointer
// type before it becomes void*, so callers can cast straight back.
void* ZEQIAfrStatusBarAddin::FindInterface(const IID& iid) {
  if (iid == IID_ZEQIAfrStatusBarAddin)
    return static_cast<ZEQIAfrStatusBarAddin*>(this);
  return ZEQBaseUnknown::FindInterface(iid);
}

ZEQMetaClass* ZEQIAfrStatusBarAddin::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  return HostMetaObject(cache, "ZEQIAfrStatusBarAddin", TypeOfClassInterface,
                        &ZEQBaseUnknown::MetaObject, sizeof(ZEQIAfrStatusBarAddin));
}
