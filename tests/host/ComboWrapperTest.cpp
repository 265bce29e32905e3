// SPDX-License-Identifier: Apache-2.0
// The status bar's combo: line modes, indexes and the selected line.
#include "ZEQAfrComboWrapper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Checks how a combo places, replaces and removes lines, and how its selection stays with a line
// while indexes shift. Fill builds the starting content and Lines turns the whole combo into
// strings, so that one comparison covers order, text, icons and selection together. The calls
// return 1 when they take effect and 0 when they refuse, and a refused call has to leave the lines
// and the selection as they were.
constexpr int Insert = ZEQAfrComboWrapper::ModeInsert;
constexpr int SetText = ZEQAfrComboWrapper::ModeSetText;

/// The lines as "text" or "text [icon]", with "*" before the selected one.
std::vector<std::string> Lines(const ZEQAfrComboWrapper& combo) {
  std::vector<std::string> lines;
  for (int i = 0; i < static_cast<int>(combo.GetLines().size()); ++i) {
    const ZEQAfrComboWrapper::Line& line = combo.GetLine(i);
    // GetSelect gives -1 when nothing is selected, which no index equals, so no line gets the
    // star.
    std::string text = (combo.GetSelect() == i ? "*" : "") + std::string(line.text.ConvertToChar());
    // HasIcon decides, not the name's length: an icon with an empty name shows as " []" and stays
    // distinct from a line without one.
    if (line.HasIcon())
      text += " [" + line.IconName() + "]";
    lines.push_back(text);
  }
  return lines;
}

/// A combo holding `texts`, with line `selected` selected (-1 for none).
void Fill(ZEQAfrComboWrapper& combo, const std::vector<std::string>& texts, int selected = -1) {
  // Index -1 appends, so the texts keep their order. A failed ASSERT returns from Fill alone, and
  // the calling test carries on.
  for (const std::string& text : texts)
    ASSERT_EQ(combo.SetLine(ZEQUnicodeString(text.c_str()), -1, Insert), 1);
  // Selecting has to wait until the lines are in, because SetSelect refuses an index that has no
  // line yet.
  if (selected >= 0) {
    ASSERT_EQ(combo.SetSelect(selected, 1), 1);
  }
}

} // namespace

// With three lines, insert takes -1 to 3 and set text takes 0 to 3; at 3 both add a line at the
// end. Inserting at 0 moves the selected B from index 1 to 2 and the star goes with it, while
// replacing B's text leaves the star in place. The mode has to equal one of the two constants
// exactly, so their combination is refused as well.
TEST(ComboWrapperTest, SetLinePlacesLinesByModeAndIndex) {
  struct Case {
    const char* what;
    int index;
    int mode;
    int result;
    std::vector<std::string> after;
  } cases[] = {
      {"insert at the top", 0, Insert, 1, {"new", "A", "*B", "C"}},
      {"insert in the middle", 2, Insert, 1, {"A", "*B", "new", "C"}},
      {"insert at the count", 3, Insert, 1, {"A", "*B", "C", "new"}},
      {"insert at -1 appends", -1, Insert, 1, {"A", "*B", "C", "new"}},
      {"insert past the count", 4, Insert, 0, {"A", "*B", "C"}},
      {"insert at -2", -2, Insert, 0, {"A", "*B", "C"}},
      {"set the text of a line", 2, SetText, 1, {"A", "*B", "new"}},
      {"set the text of the selected line", 1, SetText, 1, {"A", "*new", "C"}},
      {"set text at the count adds", 3, SetText, 1, {"A", "*B", "C", "new"}},
      {"set text past the count", 4, SetText, 0, {"A", "*B", "C"}},
      {"set text at -1", -1, SetText, 0, {"A", "*B", "C"}},
      {"mode 0", 0, 0, 0, {"A", "*B", "C"}},
      {"mode 1", 0, 1, 0, {"A", "*B", "C"}},
      {"both modes at once", 0, Insert | SetText, 0, {"A", "*B", "C"}},
      {"mode 65", 0, Insert + 1, 0, {"A", "*B", "C"}},
      {"mode 256", 0, 256, 0, {"A", "*B", "C"}},
  };
  for (const Case& c : cases) {
    // A new combo for each case keeps the rows independent, so they can be reordered or extended
    // freely.
    ZEQAfrComboWrapper combo;
    Fill(combo, {"A", "B", "C"}, 1);
    EXPECT_EQ(combo.SetLine(ZEQUnicodeString("new"), c.index, c.mode), c.result) << c.what;
    EXPECT_THAT(Lines(combo), ElementsAreArray(c.after)) << c.what;
  }
}

TEST(ComboWrapperTest, IconLinesFollowTheSameRules) {
  ZEQAfrComboWrapper combo;
  EXPECT_EQ(combo.SetLine(ZEQUnicodeString("Pump"), ZEQString("I_Part"), -1, Insert, nullptr), 1);
  EXPECT_EQ(combo.SetLine(ZEQUnicodeString("Valve"), ZEQString("I_Valve"), 0, Insert, nullptr), 1);
  // Valve went in before Pump, so the count is 2 and setting text at index 2 adds Gear as a third
  // line.
  EXPECT_EQ(combo.SetLine(ZEQUnicodeString("Gear"), ZEQString("I_Gear"), 2, SetText, nullptr), 1);
  // Index 1 holds Pump by now; this overload replaces its icon along with its text.
  EXPECT_EQ(combo.SetLine(ZEQUnicodeString("Bolt"), ZEQString("I_Bolt"), 1, SetText, nullptr), 1);
  // Index 9 is past the count of 3, and the next call fails on its mode although its index is
  // valid.
  EXPECT_EQ(combo.SetLine(ZEQUnicodeString("x"), ZEQString("I_X"), 9, Insert, nullptr), 0);
  EXPECT_EQ(combo.SetLine(ZEQUnicodeString("x"), ZEQString("I_X"), 0, 32, nullptr), 0);
  EXPECT_THAT(Lines(combo), ElementsAre("Valve [I_Valve]", "Bolt [I_Bolt]", "Gear [I_Gear]"));
}

TEST(ComboWrapperTest, SummaryWrittenAfterTwoLinesLandsAtIndexTwo) {
  // The first fill with the clear-history lines: the summary goes to index 2
  // of a two-line combo, then history lines are appended after it.
  ZEQAfrComboWrapper combo;
  Fill(combo, {"--- Click here to clear history ---", " "});
  ASSERT_EQ(combo.GetLineCount(), 2);
  // Index 2 equals the count, so set text adds the line that SetSelect then needs.
  EXPECT_EQ(combo.SetLine(ZEQUnicodeString("Ready for selection"), 2, SetText), 1);
  EXPECT_EQ(combo.SetSelect(2, 1), 1);
  EXPECT_EQ(combo.SetLine(ZEQUnicodeString("Pump"), ZEQString("I_Part"), -1, Insert, nullptr), 1);
  EXPECT_THAT(Lines(combo), ElementsAre("--- Click here to clear history ---", " ",
                                        "*Ready for selection", "Pump [I_Part]"));
}

TEST(ComboWrapperTest, ClearLineOutsideTheLinesDoesNothing) {
  ZEQAfrComboWrapper empty;
  EXPECT_EQ(empty.ClearLine(0), 0);
  EXPECT_EQ(empty.GetLineCount(), 0);
  EXPECT_EQ(empty.GetSelect(), -1);

  ZEQAfrComboWrapper combo;
  Fill(combo, {"A", "B"}, 0);
  // Valid indexes are 0 and 1, so 2 is the first one past the end. Here -1 is refused and does not
  // mean the last line, unlike in an insert, where it appends.
  for (int index : {-1, 2, 100}) {
    EXPECT_EQ(combo.ClearLine(index), 0) << index;
    EXPECT_THAT(Lines(combo), ElementsAre("*A", "B")) << index;
  }
}

// The steps share one combo and each starts from what the step before left, so changing a row
// alters what later rows must expect. B starts at index 1, moves to 2 and then 3 with the first
// two inserts, stays at 3 for the third, and returns to 2 when the first line goes.
TEST(ComboWrapperTest, SelectionFollowsInsertsAndRemovals) {
  struct Step {
    const char* what;
    enum { InsertAt, Remove } action;
    int index;
    std::vector<std::string> after;
  } steps[] = {
      {"insert before the selection", Step::InsertAt, 0, {"x", "A", "*B", "C"}},
      {"insert at the selection", Step::InsertAt, 2, {"x", "A", "x", "*B", "C"}},
      {"insert after the selection", Step::InsertAt, 4, {"x", "A", "x", "*B", "x", "C"}},
      {"remove before the selection", Step::Remove, 0, {"A", "x", "*B", "x", "C"}},
      {"remove after the selection", Step::Remove, 3, {"A", "x", "*B", "C"}},
      {"remove the selected line", Step::Remove, 2, {"A", "x", "C"}},
      {"insert with nothing selected", Step::InsertAt, 0, {"x", "A", "x", "C"}},
  };
  ZEQAfrComboWrapper combo;
  Fill(combo, {"A", "B", "C"}, 1);
  for (const Step& s : steps) {
    if (s.action == Step::InsertAt)
      ASSERT_EQ(combo.SetLine(ZEQUnicodeString("x"), s.index, Insert), 1) << s.what;
    else
      ASSERT_EQ(combo.ClearLine(s.index), 1) << s.what;
    EXPECT_THAT(Lines(combo), ElementsAreArray(s.after)) << s.what;
  }
  // Removing the selected line passes the selection to no neighbour, and the insert after it does
  // not bring one back.
  EXPECT_EQ(combo.GetSelect(), -1);
}

TEST(ComboWrapperTest, SetSelectTakesOnlyExistingLines) {
  ZEQAfrComboWrapper combo;
  EXPECT_EQ(combo.SetSelect(0, 1), 0) << "no lines";
  Fill(combo, {"A", "B"}, 1);
  // A refused index keeps the former selection, so -1 cannot be used to deselect.
  for (int index : {-1, 2, 7}) {
    EXPECT_EQ(combo.SetSelect(index, 1), 0) << index;
    EXPECT_EQ(combo.GetSelect(), 1) << index;
  }
  // The selection also moves when the second argument is 0.
  EXPECT_EQ(combo.SetSelect(0, 0), 1);
  EXPECT_EQ(combo.GetSelect(), 0);
}

TEST(ComboWrapperTest, ClearingAllLinesDropsTheSelection) {
  ZEQAfrComboWrapper combo;
  Fill(combo, {"A", "B"}, 1);
  // Called without an index, ClearLine removes every line at once.
  EXPECT_EQ(combo.ClearLine(), 1);
  EXPECT_THAT(Lines(combo), IsEmpty());
  EXPECT_EQ(combo.GetSelect(), -1);
  // Filled without a selected line, so a star in the next check could only be left over from
  // before the clearing.
  Fill(combo, {"C"});
  EXPECT_THAT(Lines(combo), ElementsAre("C")) << "no selection comes back";
  EXPECT_EQ(combo.SetDropDownTextWidth(50), 1);
  EXPECT_EQ(combo.GetDropDownTextWidth(), 50);
}

TEST(ComboWrapperTest, EqualIconNamesShareOneLastingCopy) {
  // More names than a combo remembers, placed in turn, so that names come
  // both from its recent ones and from the shared table.
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i)
    names.push_back("Type" + std::to_string(i) + "WithALongerNameThanInline");
  names.push_back(""); // a line placed with an empty name still has an icon
  ZEQAfrComboWrapper first;
  ZEQAfrComboWrapper second;
  for (int round = 0; round < 3; ++round)
    for (const std::string& name : names)
      for (ZEQAfrComboWrapper* combo : {&first, &second})
        ASSERT_EQ(
            combo->SetLine(ZEQUnicodeString("x"), ZEQString(name.c_str()), -1, Insert, nullptr), 1);
  // Three rounds of 21 names, the empty one included, give 63 lines in each combo.
  ASSERT_EQ(first.GetLineCount(), static_cast<int>(3 * names.size()));
  for (int i = 0; i < first.GetLineCount(); ++i) {
    const std::string& name = names[static_cast<std::size_t>(i) % names.size()];
    const ZEQAfrComboWrapper::Line& line = first.GetLine(i);
    ASSERT_TRUE(line.HasIcon()) << i;
    EXPECT_EQ(line.IconName(), name) << i;
    // Equal names have to give the same `icon` value in both combos and from InternIconName, not
    // merely equal text.
    EXPECT_EQ(line.icon, second.GetLine(i).icon) << i;
    EXPECT_EQ(line.icon, ZEQAfrComboWrapper::InternIconName(name)) << i;
  }
  // A text set without an icon keeps the line's icon.
  ASSERT_EQ(first.SetLine(ZEQUnicodeString("y"), 0, SetText), 1);
  EXPECT_EQ(first.GetLine(0).IconName(), names[0]);
  // An appended line has no earlier icon to keep, so the new last line, at index 63, starts
  // without one.
  ASSERT_EQ(first.SetLine(ZEQUnicodeString("z"), -1, Insert), 1);
  EXPECT_FALSE(first.GetLine(first.GetLineCount() - 1).HasIcon());
}
