// SPDX-License-Identifier: Apache-2.0
// A module the host accepts: the three exports it looks for, one module
// object, and a registration that enters a status-bar add-in of its own
// late type in the host's dictionary.
#include "ZEQFillDictionary.h"
#include "ZEQIAfrStatusBarAddin.h"
#include "ZEQMetaClass.h"
#include "ZEQOMModule.h"

#define SAMPLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
ZEQOMModule* Self();

IUnknown* CreateSampleAddin(ZEQBaseUnknown*, ZEQBaseUnknown*) {
  return nullptr;
}

ZEQOMModule* RegisterSampleAddin() {
  ZEQMetaClass* addin = fct_RetrieveMetaObject("SampleAddin", TypeOfClassAdhesion,
                                               ZEQIAfrStatusBarAddin::MetaObject(), "SampleToolbar",
                                               "SampleFramework", sizeof(void*));
  ZEQFillDictionary::Register(addin, ZEQIAfrStatusBarAddin::MetaObject(), CreateSampleAddin,
                              nullptr, 1);
  return Self();
}

const ZEQOMRegistration Table[3] = {nullptr, RegisterSampleAddin, nullptr};
ZEQOMModule Module(ZEQOMModuleInfo{&Table[0], &Table[2]});

ZEQOMModule* Self() {
  return &Module;
}
} // namespace

SAMPLE_EXPORT void* CreateBOAZEQIAfrStatusBarAddinZEQPLMToolbarImpactAddin(void*, void*) {
  return nullptr;
}
SAMPLE_EXPORT void* fctCreateZEQPLMToolbarImpactHeader(void*) {
  return nullptr;
}
SAMPLE_EXPORT int VELMORAN_TESKA2_INTERNAL_ZEQImmToolbarImpact() {
  return 1;
}
