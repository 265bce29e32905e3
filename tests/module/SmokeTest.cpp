/*
 * Takes the tool from a stored history to a selected part: the first refresh fills the combo, and
 * the selection then changes only its summary line.
 */
#include "ModuleTest.h"

using ::testing::ElementsAre;

TEST_F(ModuleTest, FirstRefreshShowsSummaryAndHistoryInReverseOrder) {
  zeq_test::ScopedEnv noClear("ROQNav_IG_ClearHistory", nullptr);
  // Stored before the window opens, because the first refresh reads the history.
  StoreHistory("Pump/Valve/Shaft", "Part/Part/Part");
  StartTool();
  ZEQFrmWindow* w = Open("W1");
  ASSERT_NE(CopyFor(w), nullptr);
  EXPECT_THAT(Lines(),
              ElementsAre("*Ready for selection", "Shaft [Part]", "Valve [Part]", "Pump [Part]"));
  EXPECT_EQ(Flag("PromptStatus"), 1);
  EXPECT_EQ(Flag("LoadingStatus"), 1);

  parts_.Add("bolt", "Bolt");
  parts_.Add("engine", "Engine");
  Select(w, {parts_["bolt"]}, {parts_["engine"]});
  EXPECT_THAT(Lines(), ElementsAre("*Engine(Bolt)", "Shaft [Part]", "Valve [Part]", "Pump [Part]"));
  EXPECT_EQ(parts_.ExtraReferences("bolt"), 1); // the editor's selection only
}
