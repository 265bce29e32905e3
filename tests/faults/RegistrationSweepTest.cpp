// SPDX-License-Identifier: Apache-2.0
// Faults from the module's load to its first objects: registration, the
// add-in's creator, CreateHeaders and the header factory, each making the
// first demand for a meta-class. The library is loaded afresh for every
// run, so that every run starts with empty meta-class caches.
#include "FaultSweep.h"
#include "LoadedModule.h"

#include "ZEQAfrBottomToolbarHeader.h"
#include "ZEQCommandHeader.h"
#include "ZEQFillDictionary.h"
#include "ZEQIAfrStatusBarAddin.h"
#include "om_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>

namespace {

void ExpectMetaClass(ZEQMetaClass* meta, const char* name, ENUMTypeOfClass kind, ZEQMetaClass* base,
                     const char* lateType) {
  ASSERT_NE(meta, nullptr) << name;
  EXPECT_STREQ(meta->GetClassName(), name);
  EXPECT_EQ(meta->GetTypeOfClass(), kind) << name;
  EXPECT_EQ(meta->GetBase(), base) << name;
  EXPECT_STREQ(meta->GetLateType(), lateType) << name;
  EXPECT_STREQ(meta->GetFrameworkName(), "ZEQImmROQNavBaseUI") << name;
}

class LoadRegisterCreate : public SweepScenario {
public:
  void Arrange() override { library_ = std::make_unique<LoadedModule>(); }

  void Act() override {
    registered_ = library_->Register();
    const auto* entry =
        ZEQFillDictionary::FindImplementation("ZEQIAfrStatusBarAddin", "PLMToolbarImpact");
    if (!entry)
      return;
    addin_ = static_cast<ZEQIAfrStatusBarAddin*>(entry->creator(nullptr, nullptr));
    if (!addin_)
      return;
    addinMeta_ = addin_->GetMetaObject();
    addin_->CreateHeaders();
    if (ZEQCommandHeader* prototype = ZEQCommandHeader::Find("PLMToolbarImpactHdr"))
      comboMeta_ = prototype->GetMetaObject();
    ZEQClassFactory factory = ZEQFillDictionary::FindFactory("ZEQPLMToolbarImpactHeader");
    if (!factory)
      return;
    header_ = static_cast<ZEQCommandHeader*>(factory(nullptr));
    if (header_)
      headerMeta_ = header_->GetMetaObject();
  }

  void Check(long fault) override {
    EXPECT_EQ(registered_, 2);
    switch (fault) {
    case 0:
      ExpectComplete();
      break;
    case 1: // the add-in
      EXPECT_EQ(addin_, nullptr);
      break;
    case 2: // the combo header: nothing created
      ASSERT_NE(addin_, nullptr);
      EXPECT_TRUE(ZEQCommandHeader::OwnedHeaders().empty());
      break;
    case 3: // the impact command header: the combo header alone, unbound
      ASSERT_NE(comboMeta_, nullptr);
      EXPECT_EQ(ZEQCommandHeader::Find("PLMToolbarImpact1"), nullptr);
      EXPECT_EQ(ZEQCommandHeader::OwnedHeaders().size(), 1u);
      break;
    case 4: // the factory's header
      ASSERT_NE(comboMeta_, nullptr);
      EXPECT_EQ(header_, nullptr);
      break;
    default:
      ADD_FAILURE() << "unexpected allocation " << fault;
    }
  }

  ~LoadRegisterCreate() override {
    Drop();
    EXPECT_TRUE(library_->Unload()) << "the library stayed in the process";
  }

protected:
  void ExpectComplete() {
    ExpectMetaClass(addinMeta_, "ZEQPLMToolbarImpactAddin", TypeOfClassAdhesion,
                    ZEQIAfrStatusBarAddin::MetaObject(), "PLMToolbarImpact");
    ExpectMetaClass(comboMeta_, "ZEQPLMToolbarImpactBottomToolbarHeader", TypeOfClassImplementation,
                    ZEQAfrBottomToolbarHeader::MetaObject(), "ZEQNull");
    ExpectMetaClass(headerMeta_, "ZEQPLMToolbarImpactHeader", TypeOfClassImplementation,
                    ZEQCommandHeader::MetaObject(), "ZEQNull");
    ZEQCommandHeader* impact = ZEQCommandHeader::Find("PLMToolbarImpact1");
    ASSERT_NE(impact, nullptr);
    EXPECT_EQ(impact->GetArgument(), ZEQString("PLMImpactsOn"));
  }

  /// Releases what a run made, so that the same library can run again.
  void Drop() {
    ZEQCommandHeader::DestroyOwnedHeaders();
    if (header_)
      header_->Release();
    if (addin_)
      addin_->Release();
    header_ = nullptr;
    addin_ = nullptr;
    addinMeta_ = comboMeta_ = headerMeta_ = nullptr;
  }

  std::unique_ptr<LoadedModule> library_;
  int registered_ = -1;
  ZEQIAfrStatusBarAddin* addin_ = nullptr;
  ZEQCommandHeader* header_ = nullptr;
  ZEQMetaClass* addinMeta_ = nullptr;
  ZEQMetaClass* comboMeta_ = nullptr;
  ZEQMetaClass* headerMeta_ = nullptr;
};

/// After an exception: the modeler's guard is free for another thread, and
/// the same library, run again, registers and makes every meta-class.
class LoadRegisterCreateThrowing : public LoadRegisterCreate {
public:
  void Check(long fault) override {
    if (fault == 0)
      return LoadRegisterCreate::Check(0);
    auto guardTaken = std::async(std::launch::async, [] { om_guard guard; });
    ASSERT_EQ(guardTaken.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the modeler's guard is still held";
    Drop();
    LoadRegisterCreate::Act();
    EXPECT_EQ(registered_, 2);
    ExpectComplete();
  }
};

} // namespace

TEST(RegistrationAllocationSweep, EachObjectIsNullWithoutMemoryAndNothingElseFails) {
  EXPECT_EQ(SweepAllocationFailures("load, register, create", Make<LoadRegisterCreate>()), 4);
}

TEST(RegistrationExceptionSweep, FirstDemandsRecoverAndTheGuardIsReleased) {
  EXPECT_GT(SweepHostExceptions("load, register, create", Make<LoadRegisterCreateThrowing>()), 0);
}
