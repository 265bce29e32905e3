// SPDX-License-Identifier: Apache-2.0
// The least module the host accepts: the three exports it looks for, one
// module object, and a registration that enters a status-bar add-in as the
// implementation of ZEQIAfrStatusBarAddin for the late type the host starts,
// "PLMToolbarImpact". Its add-in makes no header and puts one starter in the
// status bar.
#include "ZEQCmdStarter.h"
#include "ZEQFillDictionary.h"
#include "ZEQIAfrStatusBarAddin.h"
#include "ZEQMetaClass.h"
#include "ZEQOMModule.h"

#define SAMPLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
ZEQOMModule* Self();

class SampleAddin : public ZEQIAfrStatusBarAddin {
public:
  static ZEQMetaClass* Meta() {
    // The meta-class of an add-in made by adhesion to the interface; its
    // late type is what the host looks the add-in up by.
    static ZEQMetaClass* meta = fct_RetrieveMetaObject(
        "SampleAddin", TypeOfClassAdhesion, ZEQIAfrStatusBarAddin::MetaObject(), "PLMToolbarImpact",
        "SampleFramework", sizeof(SampleAddin));
    return meta;
  }
  ZEQMetaClass* GetMetaObject() const override { return Meta(); }

  void CreateHeaders() override {}
  ZEQCmdStarter* CreateStatusBarAccess() override { return new ZEQCmdStarter("SampleStarter"); }
};

// The host takes the add-in with one reference, as its interface.
IUnknown* CreateSampleAddin(ZEQBaseUnknown*, ZEQBaseUnknown*) {
  ZEQIAfrStatusBarAddin* addin = new SampleAddin;
  return addin;
}

ZEQOMModule* RegisterSampleAddin() {
  ZEQFillDictionary::Register(SampleAddin::Meta(), ZEQIAfrStatusBarAddin::MetaObject(),
                              CreateSampleAddin, nullptr, 1);
  return Self();
}

// Null markers at both ends; the host runs the entries between them.
const ZEQOMRegistration Table[3] = {nullptr, RegisterSampleAddin, nullptr};
ZEQOMModule Module(ZEQOMModuleInfo{&Table[0], &Table[2]});

ZEQOMModule* Self() {
  return &Module;
}
} // namespace

// The host checks that these three are exported, and that the last answers 1.
SAMPLE_EXPORT void* CreateBOAZEQIAfrStatusBarAddinZEQPLMToolbarImpactAddin(void*, void*) {
  return nullptr;
}
SAMPLE_EXPORT void* fctCreateZEQPLMToolbarImpactHeader(void*) {
  return nullptr;
}
SAMPLE_EXPORT int VELMORAN_TESKA2_INTERNAL_ZEQImmToolbarImpact() {
  return 1;
}
