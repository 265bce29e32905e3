// SPDX-License-Identifier: Apache-2.0
// First demands of the meta-classes from many threads at once: the host is
// asked once per class and every thread sees the same, complete meta-class.
#include "LoadedModule.h"

#include "AllAtOnce.h"

#include "CallRecorder.h"
#include "HostReset.h"
#include "ZEQCommandHeader.h"
#include "ZEQFillDictionary.h"
#include "ZEQIAfrStatusBarAddin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Threads = 16;

/// Runs `demand` on many threads released together; returns what each got.
template <class Demand> std::vector<ZEQMetaClass*> DemandAllAtOnce(Demand demand) {
  // Sized before the threads start and written one slot per thread, so the results need no lock;
  // AllAtOnce joins every thread before they are returned.
  std::vector<ZEQMetaClass*> results(Threads, nullptr);
  AllAtOnce(Threads, [&](int t) { results[static_cast<std::size_t>(t)] = demand(t); });
  return results;
}

// Counts the recorded fct_RetrieveMetaObject calls whose first argument is `className`; each match
// adds 1.
int Creations(const zeq_test::CallRecorder& calls, const std::string& className) {
  int n = 0;
  for (const auto& args : calls.ArgumentsOf("fct_RetrieveMetaObject"))
    n += args.at(0) == className;
  return n;
}

} // namespace

TEST(MetaClassConcurrencyTest, HeaderClassIsCreatedOnceUnderContention) {
  zeq_test::ResetHost();
  LoadedModule library;
  // One header per thread, made before the race, so the threads share no header object and meet
  // only in what the class itself shares.
  std::vector<ZEQCommandHeader*> headers;
  for (int t = 0; t < Threads; ++t)
    headers.push_back(static_cast<ZEQCommandHeader*>(library.HeaderFactory()(nullptr)));
  zeq_test::CallRecorder calls;
  // Half the threads ask through GetMetaObject, half through IsAKindOf.
  auto results = DemandAllAtOnce([&](int t) -> ZEQMetaClass* {
    ZEQCommandHeader* header = headers[static_cast<std::size_t>(t)];
    if (t % 2 == 0)
      return header->GetMetaObject();
    // The answer is dropped: the call lets IsAKindOf be a first demand too, and GetMetaObject then
    // fetches the pointer to compare.
    header->IsAKindOf("ZEQCommandHeader");
    return header->GetMetaObject();
  });
  EXPECT_EQ(Creations(calls, "ZEQPLMToolbarImpactHeader"), 1);
  for (ZEQMetaClass* meta : results) {
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta, results.front());
    EXPECT_STREQ(meta->GetFrameworkName(), "ZEQImmROQNavBaseUI");
  }
  for (ZEQCommandHeader* header : headers)
    header->Release();
  zeq_test::ResetHost();
}

TEST(MetaClassConcurrencyTest, AddinClassIsCreatedOnceWhenTheCreatorRacesTheRegistration) {
  zeq_test::ResetHost();
  LoadedModule library;
  zeq_test::CallRecorder calls;
  auto results = DemandAllAtOnce([&](int t) -> ZEQMetaClass* {
    // Thread 0 registers and takes the meta-class from the dictionary entry; the other 15 take it
    // from add-ins they create. A missing entry or instance becomes null and fails the check
    // below.
    if (t == 0) {
      library.Register();
      const auto* entry =
          ZEQFillDictionary::FindImplementation("ZEQIAfrStatusBarAddin", "PLMToolbarImpact");
      return entry ? entry->implementation : nullptr;
    }
    IUnknown* made = library.AddinCreator()(nullptr, nullptr);
    auto* addin = static_cast<ZEQIAfrStatusBarAddin*>(made);
    ZEQMetaClass* meta = addin ? addin->GetMetaObject() : nullptr;
    if (made)
      made->Release();
    // Used after the add-in is released, so the meta-class has to outlive that reference.
    return meta;
  });
  EXPECT_EQ(Creations(calls, "ZEQPLMToolbarImpactAddin"), 1);
  for (ZEQMetaClass* meta : results) {
    ASSERT_NE(meta, nullptr);
    // The last slot belongs to a creating thread, so this also compares slot 0, the registered
    // meta-class, with a created one.
    EXPECT_EQ(meta, results.back());
    EXPECT_EQ(meta->GetTypeOfClass(), TypeOfClassAdhesion);
  }
  zeq_test::ResetHost();
}
