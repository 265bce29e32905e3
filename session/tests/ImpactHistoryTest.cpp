// SPDX-License-Identifier: Apache-2.0
// The impact command's history writer: whatever the fields hold, the five
// lists stay aligned when read back the way the combo reads them.
#include "ImpactHistory.h"
#include "ComponentUuid.h"
#include "ZEQString.h"
#include "ZEQSysPreferenceRepository.h"
#include "ZEQToken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records entries into an ImpactHistory, writes them under the MRUName keys and compares the
// stored text, split on slashes, with what was recorded. Save and Stored go to the same named
// repository, so a list written by one is what the other splits, without passing through the
// history's own reader. The repositories are shared static state, which the fixture resets around
// each test. Two tests also read stored lists into a history before adding to them. The shortening
// test looks only at entries in memory, and the UUID test needs no fixture.
const char* const Keys[] = {"MRUName", "MRUNameTYPE", "MRUNameUUID", "MRUNameContextName",
                            "MRUNameContextUUID"};

class ImpactHistoryTest : public ::testing::Test {
protected:
  void SetUp() override { ZEQSysPreferenceRepository::ResetAll(); }
  void TearDown() override { ZEQSysPreferenceRepository::ResetAll(); }

  static ZEQSysPreferenceRepository& Repository() {
    return *ZEQSysPreferenceRepository::GetPreferenceRepository("ROQImpactCombo");
  }

  // A stored list split as the combo splits it.
  static std::vector<std::string> Stored(const char* key) {
    ZEQUnicodeString value;
    std::vector<std::string> pieces;
    // A key that cannot be read gives an empty list, so a list that was never written shows up as
    // a wrong size in the caller's check.
    if (Repository().ReadPreference(key, &value) != 1)
      return pieces;
    // The first empty token ends the loop, so an empty field can never come back as a piece of its
    // own. This is why a blank field has to be stored as something visible, here "-".
    ZEQToken token(value, 0);
    for (ZEQUnicodeString p = token.GetNextToken("/"); !p.IsEmpty(); p = token.GetNextToken("/"))
      pieces.push_back(p.ConvertToChar());
    return pieces;
  }

  // Turns the short ids of the tests into UUIDs, so two entries with the same id are the same
  // component whatever their names. The strings behind the c_str() calls live only until the
  // returned entry has been built.
  static HistoryEntry Entry(const char* name, const char* type, const char* id,
                            const char* contextName = "", const char* contextId = "") {
    return {name, type, ComponentUuid(id).c_str(), contextName,
            *contextId ? ComponentUuid(contextId).c_str() : ""};
  }

  // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
  // test goes on and its later checks fail too.
  static void Save(ImpactHistory& history) { ASSERT_TRUE(history.Write(Repository(), "MRUName")); }
};

TEST_F(ImpactHistoryTest, FieldsTheFormatCannotHoldNeverShiftTheLists) {
  ImpactHistory history;
  // A slash separates the entries of a list, so one inside a field is stored as U+2215: "Nut/Bolt"
  // stays one piece instead of becoming two.
  EXPECT_TRUE(history.Record(Entry("Nut/Bolt", "Fastener/Metric", "a", "Engine/V8", "e")));
  EXPECT_TRUE(history.Record(Entry("Untyped", "", "b")));
  EXPECT_TRUE(history.Record(Entry("/", "/", "c", "", "")));
  // An entry without a name is refused and adds nothing, hence three pieces per list below and not
  // four.
  EXPECT_FALSE(history.Record(Entry("", "Part", "d")));
  Save(history);
  for (const char* key : Keys)
    EXPECT_EQ(Stored(key).size(), 3u) << key;
  EXPECT_EQ(Stored("MRUName"), (std::vector<std::string>{"Nut\u2215Bolt", "Untyped", "\u2215"}));
  EXPECT_EQ(Stored("MRUNameTYPE"),
            (std::vector<std::string>{"Fastener\u2215Metric", "-", "\u2215"}));
  EXPECT_EQ(Stored("MRUNameContextName")[0], "Engine\u2215V8");
  EXPECT_EQ(Stored("MRUNameContextUUID")[1], "-");
}

// The UUID decides what counts as the same component, not the name. Bolt, Shaft, then "Bolt again"
// with the id of the first leaves Shaft, "Bolt again". The newer entry replaces the older one
// whole: its blank context is kept, and "Engine" is gone.
TEST_F(ImpactHistoryTest, ARecordedComponentMovesToTheMostRecentPlace) {
  ImpactHistory history;
  history.Record(Entry("Bolt", "Part", "bolt", "Engine", "engine"));
  history.Record(Entry("Shaft", "Part", "shaft"));
  history.Record(Entry("Bolt again", "Part", "bolt"));
  Save(history);
  EXPECT_EQ(Stored("MRUName"), (std::vector<std::string>{"Shaft", "Bolt again"}));
  EXPECT_EQ(Stored("MRUNameContextName"), (std::vector<std::string>{"-", "-"}));
  EXPECT_EQ(Stored("MRUNameUUID")[1], ComponentUuid("bolt"));
}

// Entries read back count towards the limit like new ones. 15 stored and 9 added make 24, so the
// four oldest, p1 to p4, drop out and p5 comes first.
TEST_F(ImpactHistoryTest, KeepsTheTwentyMostRecentAcrossAReadBack) {
  ImpactHistory first;
  for (int i = 1; i <= 15; ++i)
    first.Record(Entry(("p" + std::to_string(i)).c_str(), "Part", std::to_string(i).c_str()));
  Save(first);
  ImpactHistory second;
  second.Read(Repository(), "MRUName");
  ASSERT_EQ(second.Entries().size(), 15u);
  for (int i = 16; i <= 24; ++i)
    second.Record(Entry(("p" + std::to_string(i)).c_str(), "Part", std::to_string(i).c_str()));
  Save(second);
  std::vector<std::string> names = Stored("MRUName");
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names.front(), "p5");
  EXPECT_EQ(names.back(), "p24");
  for (const char* key : Keys)
    EXPECT_EQ(Stored(key).size(), 20u) << key;
}

// Lists written by someone else may not agree in length; the names decide.
TEST_F(ImpactHistoryTest, RealignsListsOfUnequalLengthOnTheNames) {
  // Three names face four types, one UUID and no context lists at all. The fourth type is dropped
  // and each gap becomes "-", so with the gear every list has four pieces.
  ZEQUnicodeString names("Pump/Valve/Shaft"), types("Part/Part/Part/Part"), uuids("u1");
  Repository().WritePreference("MRUName", &names);
  Repository().WritePreference("MRUNameTYPE", &types);
  Repository().WritePreference("MRUNameUUID", &uuids);
  ImpactHistory history;
  history.Read(Repository(), "MRUName");
  history.Record(Entry("Gear", "Part", "gear"));
  Save(history);
  for (const char* key : Keys)
    EXPECT_EQ(Stored(key).size(), 4u) << key;
  EXPECT_EQ(Stored("MRUNameUUID"),
            (std::vector<std::string>{"u1", "-", "-", ComponentUuid("gear")}));
}

// The identifier is taken exactly, case included, and an empty one gives an empty string instead
// of the UUID of an empty name.
TEST(ComponentUuidTest, IsTheNameBasedUuidOfTheIdentifier) {
  // Known answers, computed apart from this code with another UUID library.
  EXPECT_EQ(ComponentUuid("bolt"), "4ced335d-8304-5ccd-8c01-abb8577b323c");
  EXPECT_EQ(ComponentUuid("Engine block"), "6eb9ba34-c05a-581d-a8e1-ca93c6fe1cb6");
  EXPECT_NE(ComponentUuid("bolt"), ComponentUuid("Bolt"));
  EXPECT_EQ(ComponentUuid(""), "");
}

// A field keeps at most its limit of UTF-8 bytes, cut before the character
// that would pass it: a character of several bytes, or of two UTF-16 units,
// is never split.
TEST_F(ImpactHistoryTest, LongFieldsAreShortenedAtACharacterBoundary) {
  const std::size_t limit = ImpactHistory::MaxFieldBytes;
  const std::string a(limit, 'a');
  // Each case cuts as many bytes from the run of a's as it needs to place the last character. With
  // a.substr(1), limit - 1 bytes and a two-byte character make limit + 1, so the whole character
  // goes and limit - 1 bytes stay. With a.substr(4), a four-byte character ends exactly at the
  // limit and is kept.
  const struct {
    const char* what;
    std::string field;
    std::string kept;
  } cases[] = {
      {"at the limit", a, a},
      {"one byte past it", a + "b", a},
      {"a two-byte character across it", a.substr(1) + "\xC3\xA9", a.substr(1)},
      {"a three-byte character across it", a.substr(2) + "\xE2\x88\x95", a.substr(2)},
      {"a four-byte character across it", a.substr(3) + "\xF0\x9F\x94\xA9", a.substr(3)},
      {"a four-byte character just fitting", a.substr(4) + "\xF0\x9F\x94\xA9",
       a.substr(4) + "\xF0\x9F\x94\xA9"},
      {"a megabyte", std::string(1 << 20, 'm'), std::string(limit, 'm')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImpactHistory history;
    ASSERT_TRUE(history.Record(Entry(c.field.c_str(), c.field.c_str(), "x", c.field.c_str(), "y")));
    const HistoryEntry& entry = history.Entries().back();
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a failure, and one
    // case is a megabyte long.
    EXPECT_TRUE(entry.name.ConvertToString().Std() == c.kept);
    EXPECT_TRUE(entry.type.ConvertToString().Std() == c.kept);
    EXPECT_TRUE(entry.contextName.ConvertToString().Std() == c.kept);
    // IsTooLong has to agree with what Record does: true just when something was cut, so false for
    // a field exactly at the limit.
    EXPECT_EQ(ImpactHistory::IsTooLong(ZEQUnicodeString(c.field.c_str())), c.field != c.kept);
  }
}

} // namespace
