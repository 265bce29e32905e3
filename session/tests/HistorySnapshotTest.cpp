// SPDX-License-Identifier: Apache-2.0
// What the clear-history line takes, put back into a preference file that
// another host writes to as well: every group the clear empties comes back,
// beneath what was recorded since.
#include "HistorySnapshot.h"
#include "ImpactHistory.h"
#include "SqlitePreferenceStorage.h"
#include "ZEQSysPreferenceRepository.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>

namespace {

const char* const RepositoryName = "ROQImpactCombo";
// The groups the clear empties; the combo shows the first.
const char* const Groups[] = {"MRUName", "NoHost", "MultiSelection"};
const char* const Suffixes[] = {"", "TYPE", "UUID", "ContextName", "ContextUUID"};

class HistorySnapshotTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zeq-snapshot.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ZEQSysPreferenceRepository::ResetAll();
    ZEQSysPreferenceRepository::SetStorageFactory(
        [this](const std::string& name) { return Storage(name); });
  }
  void TearDown() override {
    ZEQSysPreferenceRepository::ResetAll();
    ZEQSysPreferenceRepository::SetStorageFactory({});
    std::filesystem::remove_all(folder_);
  }

  std::unique_ptr<SqlitePreferenceStorage> Storage(const std::string& name = RepositoryName) {
    return SqlitePreferenceStorage::Make(folder_, name, [](const std::string&) {});
  }
  static ZEQSysPreferenceRepository& Repository() {
    return *ZEQSysPreferenceRepository::GetPreferenceRepository(RepositoryName);
  }

  /// Makes `names` (each its own component) the most recent entries of
  /// group `base` of `repository`, as the impact command records them.
  static void Record(ZEQSysPreferenceRepository& repository, const char* base,
                     std::initializer_list<const char*> names) {
    ImpactHistory history;
    history.Read(repository, base);
    for (const char* name : names)
      history.Record({name, "Part", (std::string("uuid-") + name).c_str(), "Engine", "uuid-e"});
    ASSERT_TRUE(history.Write(repository, base));
  }

  /// The same for one entry, by another host on the same file; the group
  /// holds nothing else there, as after a clear.
  void RecordElsewhere(const std::string& base, const char* name) {
    const std::string fields[] = {name, "Part", std::string("uuid-") + name, "Pump", "uuid-p"};
    ZEQPreferenceValues values;
    ASSERT_TRUE(Storage()->Apply(
        [&](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
          for (std::size_t i = 0; i < std::size(Suffixes); ++i) {
            const std::string key = base + Suffixes[i];
            stored[key] = ZEQPreferenceValue::OfText(ZEQUnicodeString(fields[i].c_str()));
            changed.insert(key);
          }
        },
        values));
  }

  /// What the file holds under `key`.
  std::string Stored(const std::string& key) {
    ZEQPreferenceValues values;
    EXPECT_TRUE(Storage()->Load(values));
    const auto found = values.find(key);
    if (found == values.end())
      return "(none)";
    if (found->second.kind == ZEQPreferenceValue::Integers)
      return std::to_string(found->second.integers.at(0));
    return found->second.text.ConvertToChar();
  }

  std::string folder_;
};

} // namespace

TEST_F(HistorySnapshotTest, EveryGroupTheClearTookComesBackBeneathWhatWasRecordedSince) {
  ZEQSysPreferenceRepository& repository = Repository();
  Record(repository, "MRUName", {"Pump", "Valve"});
  Record(repository, "NoHost", {"Gear"});
  Record(repository, "MultiSelection", {"Nut", "Shaft"});
  ASSERT_EQ(repository.SaveRepository(), 1);
  const HistorySnapshot taken = HistorySnapshot::Take();
  // What the combo showed.
  ASSERT_EQ(taken.Entries().size(), 2u);

  // The clear empties the five keys of each group; the combo placed itself.
  const ZEQUnicodeString empty;
  for (const char* base : Groups)
    for (const char* suffix : Suffixes)
      repository.WritePreference((std::string(base) + suffix).c_str(), &empty);
  const int placed = 1;
  repository.WritePreference("LoadingStatus", &placed, 1);
  repository.WritePreference("PromptStatus", &placed, 1);
  ASSERT_EQ(repository.SaveRepository(), 1);
  // Since: this host records the bolt (not saved yet), another host the
  // crank and the nut again, from another product.
  Record(repository, "MRUName", {"Bolt"});
  RecordElsewhere("NoHost", "Crank");
  RecordElsewhere("MultiSelection", "Nut");

  ASSERT_TRUE(taken.Restore());
  const struct {
    const char* key;
    const char* stored;
  } expected[] = {
      {"MRUName", "Pump/Valve/Bolt"},
      {"MRUNameUUID", "uuid-Pump/uuid-Valve/uuid-Bolt"},
      {"NoHost", "Gear/Crank"},
      {"NoHostUUID", "uuid-Gear/uuid-Crank"},
      {"NoHostContextName", "Engine/Pump"},
      // Listed once, where it was recorded last, with what was recorded then.
      {"MultiSelection", "Shaft/Nut"},
      {"MultiSelectionTYPE", "Part/Part"},
      {"MultiSelectionContextName", "Engine/Pump"},
      {"MultiSelectionContextUUID", "uuid-e/uuid-p"},
      {"LoadingStatus", "0"},
      {"PromptStatus", "0"},
  };
  for (const auto& e : expected)
    EXPECT_EQ(Stored(e.key), e.stored) << e.key;
  EXPECT_EQ(repository.PendingChanges(), 0u);
}

TEST_F(HistorySnapshotTest, AGroupThatCannotBePutBackFailsTheUndo) {
  Record(Repository(), "MRUName", {"Pump"});
  Record(Repository(), "NoHost", {"Gear"});
  Record(Repository(), "MultiSelection", {"Nut"});
  const HistorySnapshot taken = HistorySnapshot::Take();
  ZEQSysPreferenceRepository::SetLocked("NoHostUUID", true);
  EXPECT_FALSE(taken.Restore());
  EXPECT_EQ(Stored("MRUName"), "Pump");

  // Without the repository nothing is taken, and nothing can be put back.
  ZEQSysPreferenceRepository::ResetAll();
  EXPECT_TRUE(HistorySnapshot::Take().Entries().empty());
  EXPECT_FALSE(taken.Restore());
}
