// SPDX-License-Identifier: Apache-2.0
// The combo's keys in the preference repository: history groups, flags.
#include "ImpactComboStore.h"
#include "CallRecorder.h"
#include "HostReset.h"
#include "ZEQListValZEQUnicodeString.h"
#include "ZEQResult.h"
#include "ZEQSysPreferenceRepository.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// ResetHost runs on both sides of each test, and the tests lean on it: some refuse repository
// access or make the repository unavailable and never put that back themselves.
class ImpactComboStoreTest : public ::testing::Test {
protected:
  void SetUp() override { zeq_test::ResetHost(); }
  void TearDown() override { zeq_test::ResetHost(); }

  static ZEQSysPreferenceRepository* Repository() {
    // Put and Get use the result without a check, so they need an available repository. The test
    // that switches it off calls neither.
    return ZEQSysPreferenceRepository::GetPreferenceRepository("ROQImpactCombo");
  }
  static void Put(const char* key, const char* value) {
    ZEQUnicodeString text(value);
    Repository()->WritePreference(key, &text);
  }
  static std::string Get(const char* key) {
    ZEQUnicodeString text;
    return Repository()->ReadPreference(key, &text) == 1 ? text.ConvertToChar() : "<none>";
  }
  static std::vector<std::string> Items(const ZEQListValZEQUnicodeString& list) {
    std::vector<std::string> items;
    // The host list counts from 1 and Size() is its last valid index: three entries are read at 1,
    // 2 and 3, and an empty list makes no pass.
    for (int i = 1; i <= list.Size(); ++i)
      items.push_back(list[i].ConvertToChar());
    return items;
  }

  struct Lists {
    ZEQListValZEQUnicodeString names, types, uuids, contextNames, contextUuids;
    // The lists go in the order in which their keys are read: names, types, UUIDs, context names,
    // context UUIDs. Read adds to them, so a second call on the same object keeps the first call's
    // entries.
    int Read(const char* base = "MRUName") {
      return ReadHistoryLists(names, types, uuids, contextNames, contextUuids,
                              ZEQUnicodeString(base));
    }
  };
};

// A refused write does not stop the others: the keys after it are emptied.
TEST_F(ImpactComboStoreTest, ClearHistoryGroupWritesTheOtherKeysAfterARefusedOne) {
  for (const char* key : {"MRUName", "MRUNameTYPE", "MRUNameUUID"})
    Put(key, "kept?");
  // The lock is on the middle one of the three filled keys, so the test sees one write before the
  // refusal and one after it.
  ZEQSysPreferenceRepository::SetLocked("MRUNameTYPE", true);
  // The refusal does not show in the result, so a caller cannot take 0 as proof that the whole
  // group is empty.
  EXPECT_EQ(ClearHistoryGroup(ZEQUnicodeString("MRUName")), 0);
  ZEQSysPreferenceRepository::SetLocked("MRUNameTYPE", false);
  EXPECT_EQ(Get("MRUName"), "");
  EXPECT_EQ(Get("MRUNameTYPE"), "kept?");
  EXPECT_EQ(Get("MRUNameUUID"), "");
}

} // namespace

TEST_F(ImpactComboStoreTest, ReadsEachListOnItsOwnInStoredOrder) {
  Put("MRUName", "Pump/Valve/Shaft");
  Put("MRUNameTYPE", "Part/Part");
  Put("MRUNameUUID", "u1/u2/u3");
  // An empty stored text must give a list with no entries, not a list with one empty entry.
  Put("MRUNameContextName", "");
  Put("MRUNameContextUUID", "c1/c2/c3/");
  Lists lists;
  EXPECT_EQ(lists.Read(), 0);
  EXPECT_THAT(Items(lists.names), ElementsAre("Pump", "Valve", "Shaft"));
  EXPECT_THAT(Items(lists.types), ElementsAre("Part", "Part")); // lengths are not checked
  EXPECT_THAT(Items(lists.uuids), ElementsAre("u1", "u2", "u3"));
  EXPECT_THAT(Items(lists.contextNames), IsEmpty());
  EXPECT_THAT(Items(lists.contextUuids), ElementsAre("c1", "c2", "c3"));
}

TEST_F(ImpactComboStoreTest, SplitsValuesAtTheSeparator) {
  // Only "/" separates entries; blanks and multibyte UTF-8 characters stay inside them. Leading,
  // trailing and doubled separators add no empty entry, so "/" alone gives none.
  const struct {
    const char* stored;
    std::vector<std::string> entries;
  } cases[] = {
      {"Pump", {"Pump"}},
      {"Pump/Valve/", {"Pump", "Valve"}},
      {"Pump//Valve", {"Pump", "Valve"}}, // the tokenizer skips the empty piece
      {"/Pump", {"Pump"}},
      {"/", {}},
      {"Engine block/Bolt M8", {"Engine block", "Bolt M8"}},
      {"Pompe \xC3\xA0 eau/\xE6\xB3\xB5", {"Pompe \xC3\xA0 eau", "\xE6\xB3\xB5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Put("MRUName", c.stored);
    // Fresh lists for each case, because Read appends: with shared ones the second case would see
    // Pump, Pump, Valve.
    Lists lists;
    lists.Read();
    EXPECT_EQ(Items(lists.names), c.entries);
  }
}

TEST_F(ImpactComboStoreTest, AppendsAfterWhatTheListsAlreadyHold) {
  Put("MRUName", "Pump/Valve");
  Lists lists;
  // An entry present before the call must stay in front. A caller that wants only the stored
  // history has to pass empty lists.
  lists.names.Append(ZEQUnicodeString("Earlier"));
  lists.Read();
  EXPECT_THAT(Items(lists.names), ElementsAre("Earlier", "Pump", "Valve"));
}

TEST_F(ImpactComboStoreTest, UnreadableKeysLeaveTheirListsAndTheOthersAreRead) {
  Put("MRUNameTYPE", "Part");
  int flags[1] = {7};
  Repository()->WritePreference("MRUName", flags, 1); // an integer where a text belongs
  Lists lists;
  lists.names.Append(ZEQUnicodeString("Kept"));
  EXPECT_EQ(lists.Read(), 0);
  EXPECT_THAT(Items(lists.names), ElementsAre("Kept"));
  EXPECT_THAT(Items(lists.types), ElementsAre("Part"));

  // The first argument refuses reads, the second writes. "Part" is still stored under MRUNameTYPE
  // but can no longer be read, so the list stays empty while the result is still 0.
  ZEQSysPreferenceRepository::SetRefusals(true, false);
  Lists refused;
  EXPECT_EQ(refused.Read(), 0);
  EXPECT_THAT(Items(refused.types), IsEmpty());
}

TEST_F(ImpactComboStoreTest, KeysAreBuiltBeforeTheRepositoryIsLookedUpAndReadInOrder) {
  zeq_test::CallRecorder calls;
  Lists lists;
  // A base other than the default shows that the keys are formed from the argument: "NoHost" plus
  // "UUID" gives "NoHostUUID".
  lists.Read("NoHost");
  std::vector<std::string> seen;
  for (const HostCall& call : calls.All())
    if (call.operation == "ReadPreference")
      seen.push_back(call.arguments.at(0));
  EXPECT_THAT(seen, ElementsAre("NoHost", "NoHostTYPE", "NoHostUUID", "NoHostContextName",
                                "NoHostContextUUID"));
}

TEST_F(ImpactComboStoreTest, ClearHistoryGroupEmptiesTheFiveKeysInOrder) {
  // Only the first and last keys hold text. The three between were never stored and still have to
  // be written, so clearing does not depend on what exists.
  Put("MRUName", "Pump");
  Put("MRUNameContextUUID", "c1");
  // Created after the two Put calls, whose own writes would otherwise appear among the five
  // expected ones.
  zeq_test::CallRecorder calls;
  EXPECT_EQ(ClearHistoryGroup(ZEQUnicodeString("MRUName")), 0);
  EXPECT_THAT(calls.ArgumentsOf("WritePreference"),
              ElementsAre(ElementsAre("MRUName", ""), ElementsAre("MRUNameTYPE", ""),
                          ElementsAre("MRUNameUUID", ""), ElementsAre("MRUNameContextName", ""),
                          ElementsAre("MRUNameContextUUID", "")));
  EXPECT_EQ(Get("MRUName"), "");
  EXPECT_EQ(Get("MRUNameContextUUID"), "");
}

TEST_F(ImpactComboStoreTest, WithoutRepositoryNothingIsTouchedAndAllSucceed) {
  ZEQSysPreferenceRepository::SetAvailable("ROQImpactCombo", false);
  zeq_test::CallRecorder calls;
  EXPECT_EQ(ClearHistoryGroup(ZEQUnicodeString("MRUName")), 0);
  Lists lists;
  lists.names.Append(ZEQUnicodeString("Kept"));
  EXPECT_EQ(lists.Read(), 0);
  EXPECT_THAT(Items(lists.names), ElementsAre("Kept"));
  // Starts at 9 so that the 0 below can only come from the call. With no repository a flag reads
  // as 0 with success, whereas a key missing from an available repository gives E_FAIL.
  int value = 9;
  EXPECT_EQ(ReadLoadingStatus(value), 0);
  EXPECT_EQ(value, 0);
  value = 1;
  EXPECT_EQ(WritePromptStatus(value), 0);
  value = 9;
  EXPECT_EQ(ReadPromptStatus(value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(calls.Count("WritePreference"), 0);
  EXPECT_EQ(calls.Count("ReadPreference"), 0);
}

TEST_F(ImpactComboStoreTest, FlagsRoundTripAndRefusalsFail) {
  int one = 1;
  EXPECT_EQ(WriteLoadingStatus(one), 0);
  int value = 0;
  EXPECT_EQ(ReadLoadingStatus(value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(ReadPromptStatus(value), E_FAIL); // never written
  // The variable held 1 from the read before, so a failed read resets its output to 0 and does not
  // leave the old value.
  EXPECT_EQ(value, 0);

  ZEQSysPreferenceRepository::SetRefusals(true, true);
  value = 5;
  EXPECT_EQ(ReadLoadingStatus(value), E_FAIL);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(WritePromptStatus(one), E_FAIL);
  // A refused write leaves the caller's variable alone, unlike a failed read, which sets it to 0.
  EXPECT_EQ(one, 1);
}

TEST_F(ImpactComboStoreTest, HistoryBaseKeyIsAlwaysTheDisplayedGroup) {
  // The incoming text has no influence: the argument serves as output and is overwritten.
  ZEQUnicodeString base("NoHost");
  EXPECT_EQ(GetHistoryBaseKey(base), 0);
  EXPECT_EQ(base, "MRUName");
}
