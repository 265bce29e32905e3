// SPDX-License-Identifier: Apache-2.0
#include "ZEQImmToolbarImpactModule.h"

#include "ModuleConstants.h"
#include "ZEQCreateBOA.h"
#include "ZEQFillDictionary.h"
#include "ZEQIAfrStatusBarAddin.h"
#include "ZEQPLMToolbarImpactAddin.h"
#include "ZEQPLMToolbarImpactHeader.h"

#include <new>

// Static initialisation runs in the order of definition in this file: the
// constant first, then the module object.
const ZEQString PLMImpactsOnArgument("PLMImpactsOn");

namespace {
const ZEQOMRegistration RegistrationTable[4] = {nullptr, RegisterHeaderFactory,
                                                RegisterAddinImplementation, nullptr};

// The module object lives in static storage and is never destroyed: the
// host may still hold its address while the module unloads.
alignas(ZEQOMModule) unsigned char ModuleStorage[sizeof(ZEQOMModule)];
ZEQOMModule* const ModuleObject =
    ::new (ModuleStorage) ZEQOMModule(ZEQOMModuleInfo{&RegistrationTable[0], &RegistrationTable[3]});
} // namespace

ZEQOMModule* ImpactModuleObject() { return ModuleObject; }

const ZEQOMRegistration* ImpactRegistrationTable() { return RegistrationTable; }

ZEQOMModule* RegisterHeaderFactory() {
  ZEQFillDictionary::Register("ZEQPLMToolbarImpactHeader", fctCreateZEQPLMToolbarImpactHeader);
  return ModuleObject;
}

ZEQOMModule* RegisterAddinImplementation() {
  ZEQMetaClass* interfaceClass = ZEQIAfrStatusBarAddin::MetaObject();
  ZEQMetaClass* addinClass = ZEQPLMToolbarImpactAddin::MetaObject();
  ZEQFillDictionary::Register(addinClass, interfaceClass,
                              CreateBOAZEQIAfrStatusBarAddinZEQPLMToolbarImpactAddin,
                              static_cast<ZEQImplementationQuery>(nullptr), 1);
  return ModuleObject;
}

IUnknown* CreateBOAZEQIAfrStatusBarAddinZEQPLMToolbarImpactAddin(ZEQBaseUnknown* first,
                                                                 ZEQBaseUnknown* second) {
  ZEQMetaClass* addinClass = ZEQPLMToolbarImpactAddin::MetaObject();
  return ToCreateBOA(first, second, addinClass, IID_ZEQIAfrStatusBarAddin, CreateAddinInstance);
}

int VELMORAN_TESKA2_INTERNAL_ZEQImmToolbarImpact() { return 1; }
