// SPDX-License-Identifier: Apache-2.0
#include "ZEQAfrAccessFactory.h"

#include "HostMetaObject.h"
#include "HostMonitor.h"
#include "ZEQCmdStarter.h"

// Makes command accesses, ties them to headers and supplies the metaclass of two access classes.
// NewAccess checks its arguments before it allocates, and SetAccessCommand then hands the access
// the header's identifier. Each MetaObject passes HostMetaObject its own static cache and its
// base's MetaObject function.
ZEQCmdAccess* ZEQAfrAccessFactory::NewAccess(const ZEQString& accessClass, const ZEQString& name) {
  HostMonitor::Report("ZEQAfrAccessFactory::NewAccess",
                      [&] { return std::vector<std::string>{accessClass.Std(), name.Std()}; });
  if (accessClass != ZEQString("ZEQCmdStarter") || name.IsEmpty())
    return nullptr;
  return new ZEQCmdStarter(name);
}

void ZEQAfrAccessFactory::SetAccessCommand(ZEQCmdAccess* access,
                                           const ZEQString& headerIdentifier) {
  HostMonitor::Report("ZEQAfrAccessFactory::SetAccessCommand", [&] {
    // The report reads the access's name before the null check below, so it needs its own guard
    // and puts "(null)" in the name's place.
    return std::vector<std::string>{access ? access->GetName().Std() : "(null)",
                                    headerIdentifier.Std()};
  });
  if (access)
    access->SetCommand(headerIdentifier);
}

ZEQMetaClass* ZEQCmdAccess::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  return HostMetaObject(cache, "ZEQCmdAccess", TypeOfClassImplementation,
                        &ZEQBaseUnknown::MetaObject, sizeof(ZEQCmdAccess));
}

ZEQMetaClass* ZEQCmdStarter::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  // The base goes in as a function, not as a metaclass already fetched.
  return HostMetaObject(cache, "ZEQCmdStarter", TypeOfClassImplementation,
                        &ZEQCmdAccess::MetaObject, sizeof(ZEQCmdStarter));
}
