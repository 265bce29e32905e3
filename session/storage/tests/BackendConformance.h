// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_BACKEND_CONFORMANCE_H
#define ZEQ_HOST_BACKEND_CONFORMANCE_H

// What every preference backend must do, as typed tests. A backend's test
// instantiates them with a workstation class of its own:
//
//   class MyWorkstation {
//   public:
//     MyWorkstation();  // a fresh workstation: a store nobody used yet
//     // Another instance on the same store, as another process makes it;
//     // `waitMilliseconds` is how long it waits for another's hold.
//     std::unique_ptr<PreferenceBackend> Instance(
//         std::function<void(const std::string&)> warn, int waitMilliseconds);
//     void Hold();    // another program takes hold of the store
//     void Release(); // and lets go of it, telling nothing
//     void Damage();  // what is stored becomes unreadable
//     // and, where they differ from a file store's, the meanings in
//     // BackendConformanceTraits.h
//     int SetAside(); // how many damaged stores were kept aside
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(My, BackendConformance, MyWorkstation);
//
// The feed's let-go notice is for the backend's own instances: a holder
// that is not one (Hold, Release) tells nothing.

#include "BackendConformanceTraits.h"
#include "ImpactHistory.h"
#include "KeptHistory.h"
#include "PreferenceBackend.h"
#include "ZEQSysPreferenceRepository.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

template <class Workstation> class BackendConformance : public ::testing::Test {
protected:
  static constexpr const char* Name = "Conformance";

  /// An instance whose warnings go to warnings_.
  std::unique_ptr<PreferenceBackend> Instance(int waitMilliseconds = 5000) {
    return workstation_.Instance([this](const std::string& w) { warnings_.push_back(w); },
                                 waitMilliseconds);
  }

  /// The storage of the suite's repository in `backend` (a failure fails
  /// the test).
  std::unique_ptr<ZEQPreferenceStorage> OpenIn(PreferenceBackend& backend) {
    auto opened = backend.Open(Name);
    if (!opened) {
      ADD_FAILURE() << opened.Error();
      return nullptr;
    }
    return std::move(*opened);
  }

  /// Writes each of `texts` over its key's value; true when committed.
  static bool Save(ZEQPreferenceStorage& storage,
                   const std::vector<std::pair<std::string, std::string>>& texts) {
    ZEQPreferenceValues values;
    return storage.Apply(
        [&](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
          for (const auto& [key, text] : texts) {
            stored[key] = ZEQPreferenceValue::OfText(ZEQUnicodeString(text.c_str()));
            changed.insert(key);
          }
        },
        values);
  }

  /// The suite's repository on `backend`, as a session looks it up: read
  /// from the store at once. Forgotten, unsaved changes and all, at the end
  /// of the test or by ZEQSysPreferenceRepository::ResetAll.
  ZEQSysPreferenceRepository& RepositoryOn(PreferenceBackend& backend) {
    ZEQSysPreferenceRepository::ResetAll();
    ZEQSysPreferenceRepository::SetStorageFactory(
        [&backend](const std::string& name) -> std::unique_ptr<ZEQPreferenceStorage> {
          auto opened = backend.Open(name);
          return opened ? std::move(*opened) : nullptr;
        });
    return *ZEQSysPreferenceRepository::GetPreferenceRepository(Name);
  }

  /// The kept file of the suite's repository on `backend`; warnings go to
  /// warnings_.
  KeptHistory KeptOn(PreferenceBackend& backend) {
    return KeptHistory(backend.KeptPath(Name),
                       [this](const std::string& w) { warnings_.push_back(w); });
  }

  /// The names of the history stored under `values`, oldest first.
  static std::vector<std::string> History(const ZEQPreferenceValues& values) {
    ImpactHistory history;
    history.Read(values, "MRUName");
    std::vector<std::string> names;
    for (const HistoryEntry& entry : history.Entries())
      names.push_back(entry.name.ConvertToChar());
    return names;
  }

  static HistoryEntry Entry(const char* name) {
    return {ZEQUnicodeString(name), ZEQUnicodeString("Part"),
            ZEQUnicodeString((std::string("uuid-") + name).c_str()), ZEQUnicodeString("-"),
            ZEQUnicodeString("-")};
  }

  /// Records `names` into `repository`'s history, as the impact command does.
  static void Record(ZEQSysPreferenceRepository& repository, const std::vector<const char*>& names,
                     bool clearFirst = false) {
    ImpactHistory history;
    if (!clearFirst)
      history.Read(repository, "MRUName");
    for (const char* name : names)
      history.Record(Entry(name));
    history.Write(repository, "MRUName");
  }

  void TearDown() override { ZEQSysPreferenceRepository::ResetAll(); }

  static std::string Text(const ZEQPreferenceValues& values, const std::string& key) {
    auto found = values.find(key);
    return found == values.end() ? std::string("(none)") : found->second.text.ConvertToChar();
  }

  Workstation workstation_;
  std::vector<std::string> warnings_;
};

TYPED_TEST_SUITE_P(BackendConformance);

// Values come back as they were written, integers to their extremes, and a
// name that is no plain file name opens nothing.
TYPED_TEST_P(BackendConformance, KeepsValuesExactlyAndRefusesNamesThatAreNoPlainName) {
  auto backend = this->Instance();
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", ".hidden", "tab\there"}) {
    const auto opened = backend->Open(bad);
    EXPECT_FALSE(opened) << bad;
    if (!opened) {
      EXPECT_NE(opened.Error().find(bad), std::string::npos) << opened.Error();
    }
  }
  auto storage = this->OpenIn(*backend);
  ASSERT_NE(storage, nullptr);
  ZEQPreferenceValues values;
  ASSERT_TRUE(storage->Apply(
      [](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
        stored["text"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("élément \"1\"\n; DROP"));
        stored["empty"] = ZEQPreferenceValue::OfText(ZEQUnicodeString(""));
        stored["numbers"] = ZEQPreferenceValue::OfIntegers({0, -1, 2147483647, -2147483647 - 1});
        changed = {"text", "empty", "numbers"};
      },
      values))
      << storage->Failure();
  auto other = this->OpenIn(*this->Instance());
  ZEQPreferenceValues read;
  ASSERT_TRUE(other->Load(read)) << other->Failure();
  EXPECT_EQ(this->Text(read, "text"), "élément \"1\"\n; DROP");
  EXPECT_EQ(this->Text(read, "empty"), "");
  ASSERT_EQ(read.count("numbers"), 1u);
  EXPECT_EQ(read["numbers"].integers, (std::vector<int>{0, -1, 2147483647, -2147483647 - 1}));
  EXPECT_TRUE(this->warnings_.empty());
}

// Instances that change what is stored at once lose none of each other's
// changes: each change is computed from what is stored when it is written.
TYPED_TEST_P(BackendConformance, ChangesOfInstancesAtOnceAreEachMadeWhole) {
  constexpr int Instances = 4;
  constexpr int Changes = 25;
  auto first = this->OpenIn(*this->Instance());
  ASSERT_TRUE(this->Save(*first, {{"count", "0"}}));
  std::vector<std::unique_ptr<PreferenceBackend>> backends;
  for (int i = 0; i < Instances; ++i)
    backends.push_back(this->Instance(60000));
  std::vector<std::thread> threads;
  std::vector<int> failed(Instances, 0);
  for (int i = 0; i < Instances; ++i)
    threads.emplace_back([&, i] {
      auto storage = this->OpenIn(*backends[static_cast<std::size_t>(i)]);
      for (int n = 0; n < Changes; ++n) {
        ZEQPreferenceValues values;
        const bool done = storage->Apply(
            [i](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
              const int count = std::stoi(stored["count"].text.ConvertToChar());
              stored["count"] =
                  ZEQPreferenceValue::OfText(ZEQUnicodeString(std::to_string(count + 1).c_str()));
              stored["by" + std::to_string(i)] = ZEQPreferenceValue::OfText("");
              changed = {"count", "by" + std::to_string(i)};
            },
            values);
        failed[static_cast<std::size_t>(i)] += done ? 0 : 1;
      }
    });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(failed, std::vector<int>(Instances, 0));
  ZEQPreferenceValues read;
  ASSERT_TRUE(first->Load(read)) << first->Failure();
  EXPECT_EQ(this->Text(read, "count"), std::to_string(Instances * Changes));
  for (int i = 0; i < Instances; ++i)
    EXPECT_EQ(read.count("by" + std::to_string(i)), 1u) << i;
}

// While another program holds the store, nothing is read and nothing is
// written: a change fails whole, rather than saving what it computed from
// nothing over what is stored.
TYPED_TEST_P(BackendConformance, NothingIsSavedOverWhatCouldNotBeRead) {
  auto writer = this->OpenIn(*this->Instance());
  ASSERT_TRUE(this->Save(*writer, {{"kept", "1"}}));
  auto heldBackend = this->Instance(0);
  EXPECT_FALSE(heldBackend->Held(this->Name));
  this->workstation_.Hold();
  EXPECT_TRUE(heldBackend->Held(this->Name));
  auto held = this->OpenIn(*heldBackend);
  ZEQPreferenceValues values;
  if (ReadsWhileHeld<TypeParam>::value) {
    EXPECT_TRUE(held->Load(values)) << held->Failure();
    EXPECT_EQ(this->Text(values, "kept"), "1");
  } else {
    EXPECT_FALSE(held->Load(values));
    EXPECT_FALSE(held->Failure().empty());
  }
  EXPECT_FALSE(this->Save(*held, {{"other", "2"}}));
  held->SetWaiting(false);
  EXPECT_FALSE(this->Save(*held, {{"other", "3"}}));
  this->workstation_.Release();
  EXPECT_FALSE(heldBackend->Held(this->Name));
  ZEQPreferenceValues read;
  ASSERT_TRUE(writer->Load(read)) << writer->Failure();
  EXPECT_EQ(this->Text(read, "kept"), "1");
  EXPECT_EQ(this->Text(read, "other"), "(none)");
  // Once free, the same storage writes, and what was stored stays.
  ASSERT_TRUE(this->Save(*held, {{"other", "4"}})) << held->Failure();
  ASSERT_TRUE(writer->Load(read));
  EXPECT_EQ(this->Text(read, "kept"), "1");
  EXPECT_EQ(this->Text(read, "other"), "4");
}

// A store that cannot be read is set aside once, with one warning, however
// many instances find it, and the repository starts empty.
TYPED_TEST_P(BackendConformance, DamageIsSetAsideOnceAndTheStoreStartsEmpty) {
  auto writer = this->OpenIn(*this->Instance());
  ASSERT_TRUE(this->Save(*writer, {{"lost", "1"}}));
  writer.reset();
  this->workstation_.Damage();
  auto first = this->OpenIn(*this->Instance());
  auto second = this->OpenIn(*this->Instance());
  ZEQPreferenceValues values;
  EXPECT_TRUE(first->Load(values)) << first->Failure();
  EXPECT_TRUE(values.empty());
  EXPECT_TRUE(this->Save(*second, {{"new", "1"}})) << second->Failure();
  EXPECT_TRUE(first->Load(values));
  EXPECT_EQ(this->Text(values, "new"), "1");
  EXPECT_EQ(this->Text(values, "lost"), "(none)");
  EXPECT_EQ(this->workstation_.SetAside(), 1);
  EXPECT_EQ(this->warnings_.size(), 1u);
}

// Another instance's change is told by the feed once; the instance's own
// saves are not told at all; and a holder that lets go is told.
TYPED_TEST_P(BackendConformance, TheFeedTellsEachChangeOfAnotherOnce) {
  auto watchingBackend = this->Instance();
  auto watching = this->OpenIn(*watchingBackend);
  ASSERT_TRUE(this->Save(*watching, {{"n", "start"}})); // a store to follow
  ChangeFeed* feed = watchingBackend->Feed(this->Name);
  ASSERT_NE(feed, nullptr);
  feed->Check(); // the state from which changes count
  feed->TakeLetGo();
  auto writer = this->OpenIn(*this->Instance());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(this->Save(*writer, {{"n", std::to_string(i)}}));
    // Told within a bounded number of waits, each ending at a notification.
    bool told = false, letGo = false;
    for (int look = 0; look < 50 && !(told && letGo); ++look) {
      told = feed->Wait(1000) || told;
      letGo = feed->TakeLetGo() || letGo;
    }
    EXPECT_TRUE(told) << i;
    EXPECT_TRUE(letGo) << i;
    EXPECT_FALSE(feed->Check()) << "told twice: " << i;
  }
  ASSERT_TRUE(this->Save(*watching, {{"mine", "1"}}));
  EXPECT_FALSE(feed->Wait(0));
  EXPECT_FALSE(feed->Check());
}

// What the store could not take is kept on this machine where every
// instance on the store finds it, and a new instance (as after a kill)
// reads it back whole.
TYPED_TEST_P(BackendConformance, KeptEntriesAreFoundByEveryInstance) {
  auto first = this->Instance();
  auto later = this->Instance();
  EXPECT_EQ(first->KeptPath(this->Name), later->KeptPath(this->Name));
  EXPECT_NE(first->KeptPath(this->Name), first->KeptPath("Other"));
  ASSERT_TRUE(this->Save(*this->OpenIn(*first), {{"made", "1"}})); // the store exists
  const Expected<void> kept = this->KeptOn(*first).Keep(
      {{this->Entry("Bolt")}, {{"New", ZEQPreferenceValue::OfText("v")}}});
  ASSERT_TRUE(kept) << kept.Error();
  first.reset();
  const KeptHistory::Changes read = this->KeptOn(*later).Read();
  ASSERT_EQ(read.entries.size(), 1u);
  EXPECT_TRUE(read.entries[0].name == "Bolt");
  EXPECT_TRUE(read.entries[0].uuid == "uuid-Bolt");
  ASSERT_EQ(read.keys.size(), 1u);
  EXPECT_EQ(read.keys[0].name, "New");
  EXPECT_TRUE(this->warnings_.empty());
}

// Each change a held store refuses is told apart as what it is (an entry
// recorded, one recorded again, a clear, another key), kept, and written
// by a later instance over what another recorded meanwhile: entries merged
// into the history, a clear wiping what it found, keys written over. The
// cases share the store; each starts from the history a, b.
TYPED_TEST_P(BackendConformance, KeptChangesAreWrittenByALaterInstanceAsMade) {
  using Repository = ZEQSysPreferenceRepository;
  const struct {
    const char* what;
    std::function<void(Repository&)> change;
    std::vector<std::string> entries; // waiting, oldest first; "" a clear
    std::vector<std::string> history; // stored at the end
  } cases[] = {
      {"an entry recorded",
       [](Repository& r) { TestFixture::Record(r, {"c"}); },
       {"c"},
       {"a", "b", "d", "c"}},
      {"an entry recorded again",
       [](Repository& r) { TestFixture::Record(r, {"a"}); },
       {"a"},
       {"b", "d", "a"}},
      {"a clear", [](Repository& r) { TestFixture::Record(r, {"c"}, true); }, {"", "c"}, {"c"}},
      {"other keys",
       [](Repository& r) {
         const ZEQUnicodeString text("v\tw");
         const int numbers[] = {1, -2};
         r.WritePreference("New", &text);
         r.WritePreference("Numbers", numbers, 2);
       },
       {},
       {"a", "b", "d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto seeding = this->Instance();
    Repository& seeded = this->RepositoryOn(*seeding);
    this->Record(seeded, {"a", "b"}, true);
    ASSERT_EQ(seeded.SaveRepository(), 1) << seeded.StorageFailure();

    auto killed = this->Instance(0);
    Repository& refused = this->RepositoryOn(*killed);
    this->workstation_.Hold();
    c.change(refused);
    EXPECT_EQ(refused.SaveRepository(), 0);
    const KeptHistory::Changes waiting = KeptHistory::Waiting(refused);
    std::vector<std::string> names;
    for (const HistoryEntry& entry : waiting.entries)
      names.push_back(entry.name.ConvertToChar());
    EXPECT_EQ(names, c.entries);
    ASSERT_TRUE(this->KeptOn(*killed).Keep(waiting));
    ZEQSysPreferenceRepository::ResetAll(); // what is not kept is gone
    killed.reset();
    this->workstation_.Release();
    this->warnings_.clear(); // the held store's own

    auto other = this->Instance();
    Repository& meanwhile = this->RepositoryOn(*other);
    this->Record(meanwhile, {"d"});
    ASSERT_EQ(meanwhile.SaveRepository(), 1) << meanwhile.StorageFailure();

    auto later = this->Instance();
    KeptHistory kept = this->KeptOn(*later);
    EXPECT_TRUE(kept.WriteInto(this->RepositoryOn(*later)));
    EXPECT_TRUE(kept.Read().Empty()) << "the kept file stays after it was written";
    ZEQPreferenceValues stored;
    ASSERT_TRUE(this->OpenIn(*later)->Load(stored));
    EXPECT_EQ(this->History(stored), c.history);
    if (waiting.entries.empty()) {
      EXPECT_EQ(this->Text(stored, "New"), "v\tw");
      ASSERT_EQ(stored.count("Numbers"), 1u);
      EXPECT_EQ(stored["Numbers"].integers, (std::vector<int>{1, -2}));
    }
    EXPECT_EQ(this->warnings_, std::vector<std::string>());
  }
}

REGISTER_TYPED_TEST_SUITE_P(BackendConformance, KeepsValuesExactlyAndRefusesNamesThatAreNoPlainName,
                            ChangesOfInstancesAtOnceAreEachMadeWhole,
                            NothingIsSavedOverWhatCouldNotBeRead,
                            DamageIsSetAsideOnceAndTheStoreStartsEmpty,
                            TheFeedTellsEachChangeOfAnotherOnce, KeptEntriesAreFoundByEveryInstance,
                            KeptChangesAreWrittenByALaterInstanceAsMade);

#endif
