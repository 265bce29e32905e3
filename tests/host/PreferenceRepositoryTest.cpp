// SPDX-License-Identifier: Apache-2.0
// The preference repository: values by key, refusals, names, and what it
// hands its storage.
#include "HostTest.h"

#include "ZEQPreferenceStorage.h"
#include "ZEQSysPreferenceRepository.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

/// What a test storage was given and holds; shared with the test.
struct StorageState {
  // Tests also change this map directly, between calls, to stand for another process that stores
  // values. The repository sees such a change only when it next goes through Load or Apply.
  ZEQPreferenceValues stored;
  bool loadFails = false;
  bool saveFails = false;
  // One entry for each Apply, failed or not, even when no key changed. The keys are copied from a
  // std::set, so they stand in sorted order and the tests can name them with ElementsAre.
  std::vector<std::vector<std::string>> savedKeys; // the keys of each Save
  // A name is added each time the factory runs, which lets a test prove that a repository opens
  // its storage once.
  std::vector<std::string> openedFor;
};

// A storage in memory. The object itself goes to the repository as a unique_ptr, while its
// contents live in the shared StorageState, so a test can set faults, alter stored values and look
// at what was handed over while the repository keeps using it.
class TestStorage : public ZEQPreferenceStorage {
public:
  explicit TestStorage(std::shared_ptr<StorageState> state) : state_(std::move(state)) {}
  bool Load(ZEQPreferenceValues& values) override {
    if (state_->loadFails) {
      // Leaves a value behind although the load fails, so that a repository which kept what a
      // failed load filled in would be caught.
      values["HalfRead"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("garbage"));
      return false;
    }
    values = state_->stored;
    return true;
  }
  // Reads, changes and commits in one step: `change` gets the values as stored now, edits them and
  // names in `changed` the keys to commit. On success `values` comes back as everything then
  // stored, other writers' keys included.
  bool Apply(const Change& change, ZEQPreferenceValues& values) override {
    values = state_->stored;
    std::set<std::string> changed;
    change(values, changed);
    // Recorded before the failure check, so a save that is refused still adds an entry. Tests with
    // a failed save therefore look at savedKeys.back().
    state_->savedKeys.emplace_back(changed.begin(), changed.end());
    if (state_->saveFails) {
      // A failed save leaves `stored` as it was and empties `values`. A repository that took
      // `values` over without looking at the result would lose what it holds in memory.
      values.clear();
      return false;
    }
    // at() throws for a key that is named as changed but has no value, so a change can set keys
    // through this storage but not remove them.
    for (const std::string& key : changed)
      state_->stored[key] = values.at(key);
    // An edit under a key that `changed` does not name is dropped here, since only the named keys
    // were copied to `stored`.
    values = state_->stored;
    return true;
  }

private:
  std::shared_ptr<StorageState> state_;
};

// Installs the factory and returns the state it shares with the storages it makes. Call it before
// the first look-up of a repository, because that is when the storage is opened and loaded. The
// lambda holds its own reference to the state.
std::shared_ptr<StorageState> UseTestStorage() {
  auto state = std::make_shared<StorageState>();
  ZEQSysPreferenceRepository::SetStorageFactory([state](const std::string& name) {
    state->openedFor.push_back(name);
    return std::make_unique<TestStorage>(state);
  });
  return state;
}

class PreferenceRepositoryTest : public HostTest {
protected:
  // Asking again for the same name gives the same pointer, so a test may call this more than once
  // and still work on one repository. The tests do not delete it.
  ZEQSysPreferenceRepository* Repository(const char* name = "HostTestPrefs") {
    return ZEQSysPreferenceRepository::GetPreferenceRepository(name);
  }
  /// Writes the text `value` under `key`.
  static int WriteText(ZEQSysPreferenceRepository* repository, const char* key, const char* value) {
    ZEQUnicodeString text(value);
    return repository->WritePreference(key, &text);
  }
  // Passes the address of the parameter, which is gone after the call, so a later read gives the
  // value back only if the repository copied it.
  static int WriteInt(ZEQSysPreferenceRepository* repository, const char* key, int value) {
    return repository->WritePreference(key, &value, 1);
  }
};

} // namespace

TEST_F(PreferenceRepositoryTest, TextsAndIntegersReadBackAsWritten) {
  ZEQSysPreferenceRepository* repository = Repository();
  ASSERT_NE(repository, nullptr);
  // Slashes and a letter of two UTF-8 bytes show that the text comes back unsplit and unconverted.
  ASSERT_EQ(WriteText(repository, "MRUName", "Pump/Valve/\xC3\xA9"), 1);
  ASSERT_EQ(WriteInt(repository, "LoadingStatus", 1), 1);
  const int pair[] = {7, -3};
  ASSERT_EQ(repository->WritePreference("Pair", pair, 2), 1);

  ZEQUnicodeString text;
  EXPECT_EQ(repository->ReadPreference("MRUName", &text), 1);
  EXPECT_EQ(text, "Pump/Valve/\xC3\xA9");
  // Starts at a value that was not written, so a read that reports success without filling the
  // destination fails the next check.
  int flag = -1;
  EXPECT_EQ(repository->ReadPreference("LoadingStatus", &flag, 1), 1);
  EXPECT_EQ(flag, 1);
  int readPair[2] = {0, 0};
  EXPECT_EQ(repository->ReadPreference("Pair", readPair, 2), 1);
  EXPECT_THAT(readPair, ElementsAre(7, -3));

  // Writing again replaces the value, even with the other kind.
  ASSERT_EQ(WriteInt(repository, "LoadingStatus", 0), 1);
  EXPECT_EQ(repository->ReadPreference("LoadingStatus", &flag, 1), 1);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(WriteInt(repository, "MRUName", 5), 1);
  EXPECT_EQ(repository->ReadPreference("MRUName", &flag, 1), 1);
  EXPECT_EQ(flag, 5);
  // A key holds one value of one kind: the integer 5 took the place of the text, which is not kept
  // beside it.
  EXPECT_EQ(repository->ReadPreference("MRUName", &text), 0);

  EXPECT_EQ(Repository(), repository) << "one repository per name";
}

TEST_F(PreferenceRepositoryTest, FailedReadsGiveZeroAndLeaveTheDestinationAlone) {
  ZEQSysPreferenceRepository* repository = Repository();
  ASSERT_EQ(WriteText(repository, "Text", "Pump"), 1);
  ASSERT_EQ(WriteInt(repository, "Flag", 1), 1);
  // One row for each way a read can fail. `asText` picks the overload, and `count` matters only to
  // the integer one, so text rows leave it 0.
  struct Case {
    const char* what;
    const char* key;
    bool asText;
    int count;
  } cases[] = {
      {"unknown key as text", "Missing", true, 0},
      {"unknown key as integer", "Missing", false, 1},
      {"keys are case-sensitive", "text", true, 0},
      {"a text read as integer", "Text", false, 1},
      {"an integer read as text", "Flag", true, 0},
      {"another count", "Flag", false, 2},
      {"count zero", "Flag", false, 0},
      {"null key as text", nullptr, true, 0},
      {"null key as integer", nullptr, false, 1},
  };
  for (const Case& c : cases) {
    // Both destinations are made anew for each row, so a stray write is reported under the row
    // that caused it.
    ZEQUnicodeString text("untouched");
    int values[2] = {-9, -9};
    int rc = c.asText ? repository->ReadPreference(c.key, &text)
                      : repository->ReadPreference(c.key, values, c.count);
    EXPECT_EQ(rc, 0) << c.what;
    EXPECT_EQ(text, "untouched") << c.what;
    EXPECT_EQ(values[0], -9) << c.what;
  }
  // The cast makes this a null text destination and so picks the text overload. The call below,
  // with its count, reaches the integer one.
  EXPECT_EQ(repository->ReadPreference("Text", static_cast<ZEQUnicodeString*>(nullptr)), 0);
  EXPECT_EQ(repository->ReadPreference("Flag", nullptr, 1), 0);
}

TEST_F(PreferenceRepositoryTest, MalformedWritesGiveZeroAndStoreNothing) {
  ZEQSysPreferenceRepository* repository = Repository();
  ZEQUnicodeString text("Pump");
  int value = 1;
  EXPECT_EQ(repository->WritePreference(nullptr, &text), 0);
  EXPECT_EQ(repository->WritePreference("Text", static_cast<const ZEQUnicodeString*>(nullptr)), 0);
  EXPECT_EQ(repository->WritePreference(nullptr, &value, 1), 0);
  EXPECT_EQ(repository->WritePreference("Flag", nullptr, 1), 0);
  EXPECT_EQ(repository->WritePreference("Flag", &value, 0), 0);
  EXPECT_EQ(repository->WritePreference("Flag", &value, -1), 0);
  // Keys and pending changes are checked apart: a malformed write may neither show up in memory
  // nor wait for the next save.
  EXPECT_THAT(repository->GetKeys(), IsEmpty());
  EXPECT_EQ(repository->PendingChanges(), 0u);
}

// The limit counts bytes of UTF-8, not units: a small limit shows its edges
// without texts of the real limit's size.
TEST(PreferenceTextLimit, CountsBytesOfUtf8) {
  const std::u16string smile = u"\U0001F600"; // two units, four bytes
  // U+2215 takes three bytes in UTF-8 and one unit in UTF-16. Ten of them make 30 bytes and just
  // fit, eleven make 33. Nine with three letters make 27 + 3 = 30 and fit, and a fourth letter
  // gives 31. Counting units would let all of these through except the 31 letters.
  struct Case {
    std::u16string text;
    bool fits;
  } cases[] = {
      {std::u16string(30, u'a'), true},
      {std::u16string(31, u'a'), false},
      {std::u16string(10, u'\u2215'), true},
      {std::u16string(11, u'\u2215'), false},
      {std::u16string(9, u'\u2215') + u"aaa", true},
      {std::u16string(9, u'\u2215') + u"aaaa", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZEQSysPreferenceRepository::FitsTextLimit(ZEQUnicodeString(c.text), 30), c.fits)
        << c.text.size() << " units";
  std::u16string smiles;
  // Seven pairs are 14 units and 7 * 4 = 28 bytes, so 28 fits and 27 does not. Counting each half
  // of a pair as three bytes would give 42 and fail the first check.
  for (int i = 0; i < 7; ++i)
    smiles += smile;
  EXPECT_TRUE(ZEQSysPreferenceRepository::FitsTextLimit(ZEQUnicodeString(smiles), 28));
  EXPECT_FALSE(ZEQSysPreferenceRepository::FitsTextLimit(ZEQUnicodeString(smiles), 27));
}

TEST_F(PreferenceRepositoryTest, RefusedReadsAndWritesGiveZero) {
  ZEQSysPreferenceRepository* repository = Repository();
  ASSERT_EQ(WriteText(repository, "Text", "Pump"), 1);
  ASSERT_EQ(WriteInt(repository, "Flag", 1), 1);
  ZEQUnicodeString text;
  int flag = -1;

  // The first flag refuses reads, the second writes. They are set on the class and act at once on
  // a repository that was obtained earlier.
  ZEQSysPreferenceRepository::SetRefusals(true, false);
  EXPECT_EQ(repository->ReadPreference("Text", &text), 0);
  EXPECT_EQ(repository->ReadPreference("Flag", &flag, 1), 0);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(WriteInt(repository, "Flag", 2), 1) << "only reads are refused";

  ZEQSysPreferenceRepository::SetRefusals(false, true);
  EXPECT_EQ(WriteText(repository, "Text", "Valve"), 0);
  EXPECT_EQ(WriteInt(repository, "Flag", 3), 0);
  EXPECT_EQ(WriteInt(repository, "New", 3), 0);
  EXPECT_EQ(repository->ReadPreference("Text", &text), 1) << "only writes are refused";
  EXPECT_EQ(text, "Pump");
  EXPECT_EQ(repository->ReadPreference("Flag", &flag, 1), 1);
  // The 2 was written while reads were refused, and the refused write of 3 did not replace it.
  EXPECT_EQ(flag, 2);
  // A refused write to a new key must not leave an empty entry behind either.
  EXPECT_EQ(repository->Find("New"), nullptr);

  ZEQSysPreferenceRepository::SetRefusals(false, false);
  EXPECT_EQ(WriteInt(repository, "Flag", 4), 1);
}

TEST_F(PreferenceRepositoryTest, OnlyPlainFileNamesNameARepository) {
  // With `longest` below, this pins the edge of the length rule: 200 bytes are accepted, 201 are
  // not.
  const std::string tooLong(201, 'r');
  // Names that would leave or change the folder are refused, with either kind of slash, and so are
  // names with control characters, the byte 0x7f among them.
  const char* refused[] = {
      "",     ".",    "..",      "a/b",   "/abs",          "a\\b", "../ROQImpactCombo",
      "a\tb", "a\nb", "\x1b[0m", "a\x7f", tooLong.c_str(), nullptr};
  for (const char* name : refused) {
    EXPECT_EQ(ZEQSysPreferenceRepository::GetPreferenceRepository(name), nullptr)
        << (name ? name : "(null)");
    // The look-up and the name check are tested on the same names, so the two cannot drift apart
    // unnoticed.
    EXPECT_FALSE(ZEQSysPreferenceRepository::IsValidName(name)) << (name ? name : "(null)");
  }
  const std::string longest(200, 'r');
  // Of the names made of dots only "." and ".." are refused above. Three dots, a dot inside,
  // spaces and bytes beyond ASCII are plain file names.
  const char* accepted[] = {"ROQImpactCombo",    "a.b",          "...", "with space",
                            "\xC3\xA9t\xC3\xA9", longest.c_str()};
  for (const char* name : accepted)
    EXPECT_NE(ZEQSysPreferenceRepository::GetPreferenceRepository(name), nullptr) << name;
}

TEST_F(PreferenceRepositoryTest, AnUnavailableRepositoryGivesNull) {
  // Obtained once first, so the null below shows that a repository which already exists is
  // withheld as well.
  ASSERT_NE(Repository("ROQImpactCombo"), nullptr);
  ZEQSysPreferenceRepository::SetAvailable("ROQImpactCombo", false);
  EXPECT_EQ(Repository("ROQImpactCombo"), nullptr);
  EXPECT_NE(Repository("Other"), nullptr) << "only the named repository goes";
  ZEQSysPreferenceRepository::SetAvailable("ROQImpactCombo", true);
  EXPECT_NE(Repository("ROQImpactCombo"), nullptr);
}

TEST_F(PreferenceRepositoryTest, StoredValuesAreLoadedOnceAtTheFirstLookUp) {
  auto state = UseTestStorage();
  // Stored before the repository is looked up, because the load happens then and a later change
  // here would not be seen by these reads.
  state->stored["MRUName"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("Pump"));
  state->stored["PromptStatus"] = ZEQPreferenceValue::OfIntegers({1});
  ZEQSysPreferenceRepository* repository = Repository("ROQImpactCombo");
  ASSERT_NE(repository, nullptr);
  ZEQUnicodeString text;
  int flag = -1;
  EXPECT_EQ(repository->ReadPreference("MRUName", &text), 1);
  EXPECT_EQ(text, "Pump");
  EXPECT_EQ(repository->ReadPreference("PromptStatus", &flag, 1), 1);
  EXPECT_EQ(flag, 1);
  // This second look-up must not run the factory again: `openedFor` would then hold the name
  // twice.
  Repository("ROQImpactCombo");
  EXPECT_THAT(state->openedFor, ElementsAre("ROQImpactCombo"));
  EXPECT_EQ(repository->PendingChanges(), 0u) << "loaded values are not changes";
}

TEST_F(PreferenceRepositoryTest, AnUnreadableStorageStartsEmpty) {
  auto state = UseTestStorage();
  state->loadFails = true;
  ZEQSysPreferenceRepository* repository = Repository();
  ASSERT_NE(repository, nullptr);
  ZEQUnicodeString text;
  // The failing Load did put this key into the map it was given, so the read shows that the
  // repository threw the partial result away.
  EXPECT_EQ(repository->ReadPreference("HalfRead", &text), 0);
  EXPECT_THAT(repository->GetKeys(), IsEmpty());
}

TEST_F(PreferenceRepositoryTest, SaveHandsOverTheKeysChangedSinceTheLastSave) {
  auto state = UseTestStorage();
  ZEQSysPreferenceRepository* repository = Repository();
  ASSERT_EQ(WriteText(repository, "MRUName", "Pump"), 1);
  ASSERT_EQ(WriteInt(repository, "LoadingStatus", 1), 1);
  // A second write to a key already waiting does not list it twice. The save hands over the key
  // once, with its last value, 0.
  ASSERT_EQ(WriteInt(repository, "LoadingStatus", 0), 1);
  EXPECT_EQ(repository->SaveRepository(nullptr), 1);
  ASSERT_EQ(state->savedKeys.size(), 1u);
  EXPECT_THAT(state->savedKeys[0], ElementsAre("LoadingStatus", "MRUName"));
  EXPECT_EQ(repository->PendingChanges(), 0u);

  ASSERT_EQ(WriteText(repository, "MRUNameTYPE", "Part"), 1);
  EXPECT_EQ(repository->SaveRepository(nullptr), 1);
  // The two keys of the first save are settled and are not handed over again.
  EXPECT_THAT(state->savedKeys.back(), ElementsAre("MRUNameTYPE"));
  ASSERT_EQ(state->stored.count("LoadingStatus"), 1u);
  EXPECT_EQ(state->stored["LoadingStatus"].integers, std::vector<int>{0});
  EXPECT_EQ(repository->SaveRepository(nullptr), 1) << "nothing to save is done";
}

// A key written with the value the storage holds at the save is not handed
// over, whatever this session held before: another process may have stored
// something else since the load, and then the write goes through.
TEST_F(PreferenceRepositoryTest, SaveHandsOverNoKeyThatWouldKeepItsStoredValue) {
  // The comparison has to be made with the values that Apply passes in at the save. The
  // repository's own copy may be out of date by then, as the second half of this test shows.
  auto state = UseTestStorage();
  ZEQSysPreferenceRepository::SetOwnKeys({"LoadingStatus"});
  state->stored["MRUName"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("Pump/Valve"));
  state->stored["LoadingStatus"] = ZEQPreferenceValue::OfIntegers({1});
  state->stored["PromptStatus"] = ZEQPreferenceValue::OfIntegers({1});
  ZEQSysPreferenceRepository* repository = Repository();
  // The first two writes repeat what is stored, one under a shared key and one under an own key,
  // so only the third, a new key, reaches the storage.
  ASSERT_EQ(WriteText(repository, "MRUName", "Pump/Valve"), 1);
  ASSERT_EQ(WriteInt(repository, "LoadingStatus", 1), 1);
  ASSERT_EQ(WriteText(repository, "MRUNameTYPE", "Part"), 1);
  EXPECT_EQ(repository->SaveRepository(nullptr), 1);
  EXPECT_THAT(state->savedKeys.back(), ElementsAre("MRUNameTYPE"));
  // Keys that were left out because they match the storage count as saved too and do not stay
  // pending.
  EXPECT_EQ(repository->PendingChanges(), 0u);

  // Stored anew by another process: the same writes now change the file.
  state->stored["LoadingStatus"] = ZEQPreferenceValue::OfIntegers({0});
  state->stored["MRUName"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("Shaft"));
  ASSERT_EQ(WriteText(repository, "MRUName", "Pump/Valve"), 1);
  ASSERT_EQ(WriteInt(repository, "LoadingStatus", 1), 1);
  // Still stored as 1, so this write is left out, while the two before it now differ from the
  // stored "Shaft" and 0 and go through.
  ASSERT_EQ(WriteInt(repository, "PromptStatus", 1), 1);
  EXPECT_EQ(repository->SaveRepository(nullptr), 1);
  EXPECT_THAT(state->savedKeys.back(), ElementsAre("LoadingStatus", "MRUName"));
  EXPECT_EQ(state->stored["LoadingStatus"].integers, std::vector<int>{1});
  ZEQUnicodeString text;
  ASSERT_EQ(repository->ReadPreference("MRUName", &text), 1);
  EXPECT_EQ(text, "Pump/Valve");
}

TEST_F(PreferenceRepositoryTest, AFailedSaveKeepsTheChangesForTheNextOne) {
  auto state = UseTestStorage();
  ZEQSysPreferenceRepository* repository = Repository();
  state->saveFails = true;
  ASSERT_EQ(WriteText(repository, "MRUName", "Pump"), 1);
  EXPECT_EQ(repository->SaveRepository(nullptr), 0);
  EXPECT_EQ(repository->PendingChanges(), 1u);
  EXPECT_TRUE(state->stored.empty());

  ZEQUnicodeString text;
  EXPECT_EQ(repository->ReadPreference("MRUName", &text), 1) << "the value stays in memory";
  EXPECT_EQ(text, "Pump");

  // A new change made after the failure joins the one still waiting, and the next save must carry
  // both.
  ASSERT_EQ(WriteInt(repository, "PromptStatus", 1), 1);
  state->saveFails = false;
  EXPECT_EQ(repository->SaveRepository(nullptr), 1);
  EXPECT_THAT(state->savedKeys.back(), ElementsAre("MRUName", "PromptStatus"));
  EXPECT_EQ(state->stored.count("MRUName"), 1u);
  EXPECT_EQ(repository->PendingChanges(), 0u);
}

TEST_F(PreferenceRepositoryTest, WithoutStorageValuesLiveInMemoryAndSaveSucceeds) {
  // UseTestStorage is not called here, so no storage stands behind the repository and a save has
  // nothing that could fail.
  ZEQSysPreferenceRepository* repository = Repository();
  ASSERT_EQ(WriteInt(repository, "Flag", 1), 1);
  EXPECT_EQ(repository->SaveRepository(nullptr), 1);
  int flag = -1;
  EXPECT_EQ(repository->ReadPreference("Flag", &flag, 1), 1);
  EXPECT_EQ(flag, 1);
}

// An update runs against what is stored when it is saved, however old the
// repository's copy; one the storage could not take is kept, shown in memory,
// and runs again against what is stored at the next save.
TEST_F(PreferenceRepositoryTest, AnUpdateRunsOnWhatIsStoredWhenItIsSaved) {
  auto state = UseTestStorage();
  state->stored["List"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("a"));
  ZEQSysPreferenceRepository* repository = Repository();
  // Changed after the load: the repository still holds "a" while "a/b" is stored. The update must
  // therefore give "a/b/c"; working on the old copy would give "a/c" and lose the other writer's
  // piece.
  state->stored["List"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("a/b"));
  state->stored["Other"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("x"));
  auto append = [](const char* piece) {
    // The update reads and writes only through the repository it is passed, so its result depends
    // on what is stored when it runs. A kept update runs after this call has returned; the
    // captured pointer stays good because the callers pass string literals.
    return [piece](ZEQSysPreferenceRepository& r) {
      ZEQUnicodeString value;
      r.ReadPreference("List", &value);
      ZEQUnicodeString longer = value + (std::string("/") + piece).c_str();
      r.WritePreference("List", &longer);
    };
  };
  // Ignores the result of the read, so a missing key reads as an empty text here.
  auto read = [&](const char* key) {
    ZEQUnicodeString value;
    repository->ReadPreference(key, &value);
    return std::string(value.ConvertToChar());
  };
  EXPECT_EQ(repository->UpdatePreferences(append("c")), 1);
  EXPECT_EQ(state->stored["List"].text, ZEQUnicodeString("a/b/c"));
  EXPECT_EQ(read("List"), "a/b/c");
  EXPECT_EQ(read("Other"), "x") << "the repository holds what was committed";

  state->saveFails = true;
  EXPECT_EQ(repository->UpdatePreferences(append("d")), 0);
  EXPECT_EQ(read("List"), "a/b/c/d");
  EXPECT_THAT(repository->UnsavedKeys(), ElementsAre("List"));
  // Replaces the list while the update that adds "/d" is waiting. The save runs that update again
  // on "z" and stores "z/d"; saving the text shown in memory would have put "a/b/c/d" over the
  // other writer's value.
  state->stored["List"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("z"));
  state->saveFails = false;
  EXPECT_EQ(repository->SaveRepository(nullptr), 1);
  EXPECT_EQ(state->stored["List"].text, ZEQUnicodeString("z/d"));
  EXPECT_THAT(repository->UnsavedKeys(), IsEmpty());
}

TEST_F(PreferenceRepositoryTest, TakingInMergesWhatOthersStoredWithTheUnsavedChanges) {
  auto state = UseTestStorage();
  ZEQSysPreferenceRepository::SetOwnKeys({"Flag"});
  state->stored["List"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("a"));
  state->stored["Gone"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("g"));
  ZEQSysPreferenceRepository* repository = Repository();
  // Tells a missing key from an empty text, which the check on "Gone" needs.
  auto read = [&](const char* key) {
    ZEQUnicodeString value;
    return repository->ReadPreference(key, &value) ? std::string(value.ConvertToChar())
                                                   : std::string("(none)");
  };
  // Preset to true, so the check proves that TakeInStored sets the flag itself when nothing is
  // new.
  bool changed = true;
  ASSERT_EQ(repository->TakeInStored(changed), 1);
  EXPECT_FALSE(changed) << "nothing stored changed";

  // Unsaved here: a plain write, an update of the list, and the own flag.
  state->saveFails = true;
  ASSERT_EQ(WriteText(repository, "Mine", "m"), 1);
  ASSERT_EQ(WriteInt(repository, "Flag", 1), 1);
  EXPECT_EQ(repository->UpdatePreferences([](ZEQSysPreferenceRepository& r) {
    ZEQUnicodeString value;
    r.ReadPreference("List", &value);
    ZEQUnicodeString longer = value + "/mine";
    r.WritePreference("List", &longer);
  }),
            0);
  // Another process: appends to the list, adds a key, removes one, sets the flag.
  state->stored["List"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("a/theirs"));
  state->stored["Theirs"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("t"));
  state->stored.erase("Gone");
  state->stored["Flag"] = ZEQPreferenceValue::OfIntegers({0});

  // Works while saves still fail, and commits nothing: the three unsaved keys are still waiting
  // afterwards.
  ASSERT_EQ(repository->TakeInStored(changed), 1);
  EXPECT_TRUE(changed);
  // The waiting update ran again on the newly stored "a/theirs" and added "/mine".
  EXPECT_EQ(read("List"), "a/theirs/mine");
  EXPECT_EQ(read("Theirs"), "t");
  // Nothing unsaved was waiting under this key, so its removal by the other process is followed.
  // "Mine" is not stored either, but stays because it is an unsaved write.
  EXPECT_EQ(read("Gone"), "(none)");
  EXPECT_EQ(read("Mine"), "m");
  int flag = -1;
  EXPECT_EQ(repository->ReadPreference("Flag", &flag, 1), 1);
  EXPECT_EQ(flag, 1) << "the own key stays this process's";
  EXPECT_THAT(repository->UnsavedKeys(), ElementsAre("Flag", "List", "Mine"));

  ASSERT_EQ(repository->TakeInStored(changed), 1);
  EXPECT_FALSE(changed) << "a change is taken in once";
  // Running the update on the copy in memory instead would have given "a/theirs/mine/mine".
  EXPECT_EQ(read("List"), "a/theirs/mine") << "the update ran once on what is stored";

  state->saveFails = false;
  ASSERT_EQ(repository->SaveRepository(nullptr), 1);
  EXPECT_EQ(state->stored["List"].text, ZEQUnicodeString("a/theirs/mine"));
  EXPECT_EQ(state->stored["Mine"].text, ZEQUnicodeString("m"));
  // The save puts this process's 1 over the 0 that the other process stored, as the key is an own
  // one.
  EXPECT_EQ(state->stored["Flag"].integers, std::vector<int>{1});

  // A failed take-in must return 0, clear `changed` and ignore the map the failing Load partly
  // filled.
  state->loadFails = true;
  state->stored["List"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("unread"));
  EXPECT_EQ(repository->TakeInStored(changed), 0);
  EXPECT_FALSE(changed);
  EXPECT_EQ(read("List"), "a/theirs/mine") << "what could not be read changes nothing";
}

TEST_F(PreferenceRepositoryTest, ASaveThatBringsInOthersValuesIsToldByTheNextTakeIn) {
  auto state = UseTestStorage();
  ZEQSysPreferenceRepository::SetOwnKeys({"Flag"});
  ZEQSysPreferenceRepository* repository = Repository();
  // The rows share one repository and one state and run in this order, so each relies on the row
  // before having left no outside change to tell.
  struct Case {
    const char* what;
    bool othersWrite; // another process stores a shared key before the save
    bool told;
  } cases[] = {
      {"only this process's own changes", false, false},
      {"another's value came in with the save", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.othersWrite)
      state->stored["Theirs"] = ZEQPreferenceValue::OfText(ZEQUnicodeString(c.what));
    // Stored in both rows. As an own key it must not count as an outside change, or the first row
    // would be told of one.
    state->stored["Flag"] = ZEQPreferenceValue::OfIntegers({7});
    // The text differs from row to row, so each save has a real change to commit.
    ASSERT_EQ(WriteText(repository, "Mine", c.what), 1);
    ASSERT_EQ(repository->SaveRepository(nullptr), 1);
    // The save has already merged "Theirs" into memory, so the next take-in finds nothing new in
    // the storage. The repository has to remember that something came in, or its caller would not
    // hear of it.
    EXPECT_EQ(repository->HoldsOutsideChanges(), c.told);
    int flag = -1;
    EXPECT_EQ(repository->ReadPreference("Flag", &flag, 1), 0) << "another's flag stays out";
    // Preset to the opposite of what is expected, so a take-in that leaves the flag alone fails in
    // either row.
    bool changed = !c.told;
    ASSERT_EQ(repository->TakeInStored(changed), 1);
    EXPECT_EQ(changed, c.told);
    // Telling the change once clears it.
    EXPECT_FALSE(repository->HoldsOutsideChanges());
  }
}
