// SPDX-License-Identifier: Apache-2.0
// First uses of the module's function-local constants from many threads at
// once: every thread gets the right text, the filter judges right from its
// very first calls, and the thread sanitizer sees no race.
#include "LoadedModule.h"

#include "AllAtOnce.h"

#include "ComponentSet.h"
#include "HostReset.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCommandHeader.h"
#include "ZEQFillDictionary.h"
#include "ZEQFrmPLMComponent.h"
#include "ZEQIAfrStatusBarAddin.h"
#include "ZEQPLMToolbarImpactAddin.h"
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"
#include "ZEQResult.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Threads = 16;

struct Seen {
  std::string comboFile, impactFile;
  ZEQMetaClass* comboMeta = nullptr;
  ZEQMetaClass* impactMeta = nullptr;
};

// The filter's verdict on each modeler name: the four names kept as
// constants, names close to them, and one that the earlier tests decide.
struct Verdict {
  const char* modelerName;
  int result;
};

const Verdict Verdicts[] = {
    {"OPHFLD_FOLDER_ROOT", E_FAIL},
    {"OPHFLD_FOLDER_REF", E_FAIL},
    {"OPHCLG_LIBRARY", E_FAIL},
    {"OPHCLG_CLASS", E_FAIL},
    {"OPHCLG_CLASSES", 0},
    {"ophfld_folder_root", 0},
    {"Part", 0},
    {"ROQDECPart", E_FAIL},
};

/// In a process of its own: many threads make the filter's first calls.
/// Exits with the number of wrong verdicts.
[[noreturn]] void JudgeFromManyThreadsAndExit() {
  zeq_test::ResetHost();
  int wrong = 0;
  {
    zeq_test::ComponentSet parts;
    std::vector<ZEQIPLMComponent*> components;
    for (const Verdict& verdict : Verdicts)
      components.push_back(parts.Add(verdict.modelerName, "x", verdict.modelerName));
    ZEQBaseUnknown* addin = CreateAddinInstance();
    static_cast<ZEQPLMToolbarImpactAddin*>(addin)->CreateHeaders();
    auto* header = static_cast<ZEQPLMToolbarImpactBottomToolbarHeader*>(
        ZEQCommandHeader::Find("PLMToolbarImpactHdr"));
    std::atomic<int> mistakes{0};
    AllAtOnce(Threads, [&](int t) {
      const std::size_t count = components.size();
      for (std::size_t i = 0; i < count; ++i) {
        std::size_t k = (i + static_cast<std::size_t>(t)) % count; // each its own order
        ZEQIPLMComponent* component = components[k];
        if (header->CheckComponent(component) != Verdicts[k].result)
          mistakes.fetch_add(1);
      }
    });
    wrong = mistakes.load();
    ZEQApplicationFrame::Instance().Reset();
    addin->Release();
  }
  zeq_test::ResetHost();
  std::exit(wrong);
}

} // namespace

TEST(ConstantsConcurrencyTest, ResourceFilesAndHeaderMetaClassesOnFirstUse) {
  zeq_test::ResetHost();
  {
    LoadedModule library;
    ASSERT_EQ(library.Register(), 2);
    IUnknown* made = library.AddinCreator()(nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    auto* addin = static_cast<ZEQIAfrStatusBarAddin*>(made);
    addin->CreateHeaders();
    ZEQCommandHeader* combo = ZEQCommandHeader::Find("PLMToolbarImpactHdr");
    ZEQCommandHeader* impact = ZEQCommandHeader::Find("PLMToolbarImpact1");
    ASSERT_TRUE(combo && impact);

    // Neither constant nor either header's meta-class exists yet. Each
    // thread's first call names a level of its own; a first call above 0
    // builds the constant as well.
    std::vector<Seen> seen(Threads);
    AllAtOnce(Threads, [&](int t) {
      Seen& mine = seen[static_cast<std::size_t>(t)];
      combo->GetResourceFile(t % 3);
      impact->GetResourceFile(2 - t % 3);
      mine.comboMeta = combo->GetMetaObject();
      mine.impactMeta = impact->GetMetaObject();
      mine.comboFile = combo->GetResourceFile(0).Std();
      mine.impactFile = impact->GetResourceFile(-t).Std();
    });
    for (const Seen& mine : seen) {
      EXPECT_EQ(mine.comboFile, "ZEQPLMToolbarImpactBottomToolbarHeader");
      EXPECT_EQ(mine.impactFile, "ZEQPLMToolbarImpactHeader");
      ASSERT_NE(mine.comboMeta, nullptr);
      EXPECT_EQ(mine.comboMeta, seen.front().comboMeta);
      EXPECT_STREQ(mine.comboMeta->GetClassName(), "ZEQPLMToolbarImpactBottomToolbarHeader");
      ASSERT_NE(mine.impactMeta, nullptr);
      EXPECT_EQ(mine.impactMeta, seen.front().impactMeta);
    }
    ZEQApplicationFrame::Instance().Reset();
    made->Release();
    // Unloading destroys the constants built on those threads.
    EXPECT_TRUE(library.Unload());
  }
  zeq_test::ResetHost();
}

TEST(ConstantsConcurrencyTest, FilterConstantsOnFirstUse) {
  // A process of its own, so that the filter's constants are not built yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(JudgeFromManyThreadsAndExit(), ::testing::ExitedWithCode(0), "");
}
