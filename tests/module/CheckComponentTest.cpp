// SPDX-License-Identifier: Apache-2.0
// The selection filter: a component is judged by its type's modeler name.
#include "CallRecorder.h"
#include "ComponentSet.h"
#include "HostReset.h"
#include "ZEQFrmAdpType.h"
#include "ZEQFrmPLMComponent.h"
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"
#include "ZEQResult.h"

#include <gtest/gtest.h>

namespace {

// Judges components with a header made directly by identifier, without add-in or window. The test
// owns that header and releases it before the host is reset.
class CheckComponentTest : public ::testing::Test {
protected:
  void SetUp() override {
    zeq_test::ResetHost();
    header_ = new ZEQPLMToolbarImpactBottomToolbarHeader(ZEQString("PLMToolbarImpactHdr"));
  }
  void TearDown() override {
    header_->Release();
    zeq_test::ResetHost();
  }

  int Check(ZEQIPLMComponent* component) { return header_->CheckComponent(component); }

  ZEQPLMToolbarImpactBottomToolbarHeader* header_ = nullptr;
};

} // namespace

TEST_F(CheckComponentTest, DecidesByModelerName) {
  // E_FAIL rejects and 0 accepts. Matching is case-sensitive and differs by name: "Simulation" and
  // "SIMULATIONS" count only as whole names, the two-word simulation names count anywhere in the
  // text, "ROQDEC" counts at the start, and the OPH names must match completely. So
  // "ROQDECModeler" is rejected while "XROQDEC" is accepted.
  const struct {
    const char* modelerName;
    int expected;
  } cases[] = {
      {"Simulation", E_FAIL},
      {"SIMULATIONS", E_FAIL},
      {"simulation", 0},
      {"Simulations", 0},
      {"SimulationX", 0},
      {"SIMULATION", 0},
      {"Simulation Activity", E_FAIL},
      {"My Simulation Category", E_FAIL},
      {"xSimulation Documents", E_FAIL},
      {"Simulation Folder 2", E_FAIL},
      {"Simulation folder", 0},
      {"ROQDEC", E_FAIL},
      {"ROQDECModeler", E_FAIL},
      {"XROQDEC", 0},
      {"roqdec", 0},
      {"OPHFLD_FOLDER_ROOT", E_FAIL},
      {"OPHFLD_FOLDER_REF", E_FAIL},
      {"OPHCLG_LIBRARY", E_FAIL},
      {"OPHCLG_CLASS", E_FAIL},
      {"OPHFLD_FOLDER_ROOTS", 0},
      {"OPHFLD_FOLDER", 0},
      {"ophclg_class", 0},
      {"OPHCLG_CLASSES", 0},
      {"Part", 0},
      {"", 0},
  };
  zeq_test::ComponentSet parts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modelerName);
    EXPECT_EQ(Check(parts.Add("p", "P", c.modelerName)), c.expected);
  }
}

// A third answer, 1, covers both a null component and one without a type. It is given before a
// type descriptor is built and leaves no extra reference on the component.
TEST_F(CheckComponentTest, NothingToJudgeGivesOne) {
  zeq_test::ComponentSet parts;
  ZEQFrmPLMComponent* untyped = parts.Add("p", "P", nullptr);
  zeq_test::CallRecorder calls;
  EXPECT_EQ(Check(nullptr), 1);
  EXPECT_EQ(Check(untyped), 1);
  EXPECT_EQ(calls.Count("ZEQPLMTypeDescriptor"), 0);
  EXPECT_EQ(parts.ExtraReferences("p"), 0);
}

TEST_F(CheckComponentTest, ReleasesEveryTypeHandleExactlyOnce) {
  auto* type = new ZEQFrmAdpType(ZEQUnicodeString("Simulation"));
  auto* rejected = new ZEQFrmPLMComponent(ZEQUnicodeString("A"), type, true);
  // The component holds its own reference to the type, so the test gives up its own and a count of
  // 1 is the resting state.
  type->Release();
  auto* acceptedType = new ZEQFrmAdpType(ZEQUnicodeString("Part"));
  auto* accepted = new ZEQFrmPLMComponent(ZEQUnicodeString("B"), acceptedType, true);
  acceptedType->Release();
  // Repeating the check makes an error add up: one missed release per round would leave a count of
  // 4 instead of 1. Both the rejecting and the accepting path are covered.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Check(rejected), E_FAIL);
    EXPECT_EQ(Check(accepted), 0);
  }
  // Only the components' own references remain.
  EXPECT_EQ(type->GetReferenceCount(), 1u);
  EXPECT_EQ(acceptedType->GetReferenceCount(), 1u);
  EXPECT_EQ(rejected->GetReferenceCount(), 1u);
  rejected->Release();
  accepted->Release();
}

TEST_F(CheckComponentTest, TypeHandleIsReleasedWhenTheHostThrows) {
  auto* type = new ZEQFrmAdpType(ZEQUnicodeString("Part"));
  auto* component = new ZEQFrmPLMComponent(ZEQUnicodeString("A"), type, true);
  // The fault strikes after the type handle has been taken, so the handle must be released while
  // the exception unwinds. A leaked one would show as a count of 3.
  HostMonitor::Instance().ThrowOn("GetModelerName");
  EXPECT_THROW(Check(component), HostFault);
  EXPECT_EQ(type->GetReferenceCount(), 2u); // the component's and ours
  type->Release();
  component->Release();
}
