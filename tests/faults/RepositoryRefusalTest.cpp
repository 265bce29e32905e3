// SPDX-License-Identifier: Apache-2.0
// A whole session against a preference repository that refuses reads,
// writes or both, or that is not there at all: the combo still fills and
// follows the selection, and the store answers as documented.
#include "ImpactTool.h"

#include "HostReset.h"
#include "ImpactComboStore.h"
#include "LeakCheck.h"
#include "ScopedEnv.h"
#include "ZEQApplicationFrame.h"
#include "ZEQFrmWindow.h"
#include "ZEQListValZEQUnicodeString.h"
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"
#include "ZEQResult.h"
#include "ZEQSysPreferenceRepository.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

using ::testing::ElementsAreArray;
using zeq_test::ImpactTool;

namespace {

struct RefusalCase {
  const char* name;
  bool refuseReads;
  bool refuseWrites;
  bool available;
  bool staleFlags;   // an earlier session left both flags at 1
  bool historyShown; // in every refresh of the session
};

// A flag that cannot be read counts as 0, so the history is placed again on
// every refresh; one stuck at 1 by refused writes keeps it out for good.
const RefusalCase RefusalCases[] = {
    {"reads refused", true, false, true, true, false},
    {"writes refused", false, true, true, false, true},
    {"writes refused, stale flags", false, true, true, true, false},
    {"reads and writes refused", true, true, true, true, false},
    {"no repository", false, false, false, true, false},
};

// Printed by its name, not by the bytes of its name's pointer.
void PrintTo(const RefusalCase& refusal, std::ostream* out) {
  *out << refusal.name;
}

class RepositoryRefusalTest : public ::testing::TestWithParam<RefusalCase> {
protected:
  void SetUp() override {
    zeq_test::ResetHost();
    // Stored before the refusals start: an earlier session's history.
    repository_ = ImpactTool::Repository();
    ImpactTool::StoreHistory("Pump/Valve", "Part/Part");
    if (GetParam().staleFlags) {
      ImpactTool::SetFlag("LoadingStatus", 1);
      ImpactTool::SetFlag("PromptStatus", 1);
    }
    ZEQSysPreferenceRepository::SetRefusals(GetParam().refuseReads, GetParam().refuseWrites);
    ZEQSysPreferenceRepository::SetAvailable("ROQImpactCombo", GetParam().available);
  }
  void TearDown() override { zeq_test::ResetHost(); }

  /// Only a repository that still reads shows the history; as its flags
  /// cannot be read back, every refresh places it again.
  bool HistoryShown() const { return GetParam().available && !GetParam().refuseReads; }

  std::vector<std::string> Expected(const std::string& summary) const {
    std::vector<std::string> lines = {"--- Click here to clear history ---", " ", "*" + summary};
    if (GetParam().historyShown) {
      lines.push_back("Valve [Part]");
      lines.push_back("Pump [Part]");
    }
    return lines;
  }

  std::string StoredNames() const {
    const ZEQPreferenceValue* value = repository_->Find("MRUName");
    return value ? value->text.ConvertToChar() : "(none)";
  }

  ZEQSysPreferenceRepository* repository_ = nullptr;
};

TEST_P(RepositoryRefusalTest, StoreAnswersWithItsDocumentedResults) {
  const bool present = GetParam().available;
  const bool reads = present && !GetParam().refuseReads;
  int value = 7;
  // E_FAIL from a repository that refuses the read or never stored the flag.
  const bool readFails = present && (GetParam().refuseReads || !GetParam().staleFlags);
  EXPECT_EQ(ReadLoadingStatus(value), readFails ? E_FAIL : 0);
  EXPECT_EQ(value, reads && GetParam().staleFlags ? 1 : 0);
  value = 1;
  EXPECT_EQ(WritePromptStatus(value), present && GetParam().refuseWrites ? E_FAIL : 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(ClearHistoryGroup(ZEQUnicodeString("NoHost")), 0);

  ZEQListValZEQUnicodeString names, types, uuids, contextNames, contextUuids;
  ZEQUnicodeString base;
  ASSERT_EQ(GetHistoryBaseKey(base), 0);
  EXPECT_EQ(ReadHistoryLists(names, types, uuids, contextNames, contextUuids, base), 0);
  EXPECT_EQ(names.Size(), reads ? 2 : 0);
  EXPECT_EQ(uuids.Size(), 0);
}

TEST_P(RepositoryRefusalTest, WholeSessionKeepsTheComboFilled) {
  zeq_test::ScopedEnv clearHistory("ROQNav_IG_ClearHistory", "1");
  zeq_test::LeakCheck leaks;
  {
    ImpactTool tool;
    tool.parts.Add("bolt", "Bolt");
    tool.parts.Add("nut", "Nut");
    tool.Install();
    ASSERT_NE(ImpactTool::Prototype(), nullptr);

    ZEQFrmWindow* first = ImpactTool::Open("W1");
    ASSERT_NE(first, nullptr);
    EXPECT_THAT(ImpactTool::Lines(), ElementsAreArray(Expected("Ready for selection")));

    first->GetEditor()->Select({tool.parts["bolt"]}, {});
    EXPECT_THAT(ImpactTool::Lines(), ElementsAreArray(Expected("Bolt")));

    ZEQFrmWindow* second = ImpactTool::Open("W2");
    ASSERT_NE(second, nullptr);
    second->GetEditor()->Select({tool.parts["bolt"], tool.parts["nut"]}, {});
    EXPECT_THAT(ImpactTool::Lines(), ElementsAreArray(Expected("2 element(s) selected")));

    ZEQApplicationFrame::Instance().ActivateWindow(first);
    EXPECT_THAT(ImpactTool::Lines(), ElementsAreArray(Expected("Bolt")));

    // Picking the clear-history line empties the history only where the
    // repository takes writes; the combo is refilled either way.
    ImpactTool::CopyFor(first)->ComboSelected(0);
    EXPECT_THAT(ImpactTool::Lines(), ElementsAreArray(Expected("Bolt")));
    const bool cleared = GetParam().available && !GetParam().refuseWrites;
    EXPECT_EQ(StoredNames(), cleared ? "" : "Pump/Valve");

    ZEQApplicationFrame::Instance().CloseWindow(second);
    EXPECT_THAT(ImpactTool::Lines(), ElementsAreArray(Expected("Ready for selection")));

    ZEQApplicationFrame::Instance().Shutdown();
    EXPECT_EQ(tool.parts.ExtraReferences("bolt"), 0);
  }
  ZEQApplicationFrame::Instance().Reset();
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RepositoryRefusalTest, ::testing::ValuesIn(RefusalCases),
                         [](const auto& info) { return zeq_test::TestName(info.param.name); });

} // namespace
