// SPDX-License-Identifier: Apache-2.0
// The watcher of a preference file: what another writer's commit, a read,
// this process's own save, a replaced or removed file and a folder made
// anew tell it, notified and polled.
#include "PreferenceWatcher.h"
#include "SqlitePreferenceStorage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class PreferenceWatcherTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zeq-watcher.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    file_ = folder_ + "/Prefs.sqlite3";
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::unique_ptr<SqlitePreferenceStorage> Storage() {
    return SqlitePreferenceStorage::Make(folder_, "Prefs", [](const std::string&) {});
  }

  static bool Save(ZEQPreferenceStorage& storage, const char* key, const char* text) {
    ZEQPreferenceValues values;
    return storage.Apply(
        [&](ZEQPreferenceValues& stored, std::set<std::string>& keys) {
          stored[key] = ZEQPreferenceValue::OfText(ZEQUnicodeString(text));
          keys.insert(key);
        },
        values);
  }

  void Follow(PreferenceWatcher::Mode mode);

  std::string folder_;
  std::string file_;
};

} // namespace

// Each change another writer makes is told once, and nothing else is.
void PreferenceWatcherTest::Follow(PreferenceWatcher::Mode mode) {
  auto theirs = Storage();
  ASSERT_TRUE(Save(*theirs, "K", "0"));
  auto mine = Storage();
  PreferenceWatcher watcher(file_, mode);
  mine->SetSettled([&] { watcher.Settle(); });
  ZEQPreferenceValues loaded;
  ASSERT_TRUE(mine->Load(loaded));
  // A wait that is never cut short by a notification still ends on its own.
  EXPECT_EQ(watcher.WaitMilliseconds(),
            mode == PreferenceWatcher::Mode::Poll ? PreferenceWatcher::PollMilliseconds : -1);

  struct Case {
    const char* what;
    std::function<void()> act;
    bool told;
  } cases[] = {
      {"nothing happened", [] {}, false},
      {"another writer commits", [&] { ASSERT_TRUE(Save(*theirs, "K", "1")); }, true},
      {"another writer only reads",
       [&] {
         ZEQPreferenceValues values;
         ASSERT_TRUE(theirs->Load(values));
       },
       false},
      {"this process saves", [&] { ASSERT_TRUE(Save(*mine, "K", "2")); }, false},
      {"this process loads", [&] { ASSERT_TRUE(mine->Load(loaded)); }, false},
      {"another writer commits again", [&] { ASSERT_TRUE(Save(*theirs, "K", "3")); }, true},
      {"the file is replaced by a copy",
       [&] {
         fs::copy_file(file_, file_ + ".copy");
         fs::rename(file_ + ".copy", file_);
       },
       true},
      {"the file is removed", [&] { fs::remove(file_); }, true},
      {"a link is made in its place", [&] { fs::create_symlink("elsewhere", file_); }, true},
      {"another writer makes it again", [&] { ASSERT_TRUE(Save(*theirs, "K", "4")); }, true},
      {"the file is replaced by one that is no database",
       [&] {
         std::ofstream(file_ + ".new") << "not a database";
         fs::rename(file_ + ".new", file_);
       },
       true},
      {"the folder is removed", [&] { fs::remove_all(folder_); }, true},
      {"another writer makes folder and file again", [&] { ASSERT_TRUE(Save(*theirs, "K", "5")); },
       true},
      {"another writer commits in the new folder", [&] { ASSERT_TRUE(Save(*theirs, "K", "6")); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    // What a writer did is in the notifications the moment it returns, and a
    // look finds it; with none, the look at the end of the wait does.
    EXPECT_EQ(watcher.Wait(0), c.told);
    EXPECT_FALSE(watcher.Check()) << "told once";
  }
}

TEST_F(PreferenceWatcherTest, TellsEachChangeAnotherWriterMadeOnceWhenNotified) {
  Follow(PreferenceWatcher::Mode::Notify);
}

TEST_F(PreferenceWatcherTest, TellsEachChangeAnotherWriterMadeOnceWhenPolling) {
  Follow(PreferenceWatcher::Mode::Poll);
}

// A look that finds a host holding the hosts' lock tells nothing and waits
// for the holder's notification, which comes the moment it lets go: never a
// wait for a time while the writer finishes.
TEST_F(PreferenceWatcherTest, AWriterHoldingTheLockIsWaitedForUntilItTellsItLetGo) {
  ASSERT_TRUE(Save(*Storage(), "K", "0"));
  PreferenceWatcher watcher(file_);
  ASSERT_TRUE(watcher.Check());
  // Read-only, so that closing it is not told.
  const int lock = open((file_ + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  // A commit made meanwhile (by a program that takes no lock of the hosts').
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE preference SET text = '1'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_FALSE(watcher.Wait(0)) << "the holder is not done";
  EXPECT_GT(watcher.WaitMilliseconds(), 0) << "and looked at again in case it never tells";
  close(lock);
  // Any host's load or save ends by telling that it let go.
  auto other = Storage();
  ZEQPreferenceValues values;
  ASSERT_TRUE(other->Load(values));
  pollfd told = {watcher.Descriptor(), POLLIN, 0};
  EXPECT_EQ(poll(&told, 1, 0), 1) << "the load told that it let go";
  EXPECT_TRUE(watcher.Wait(0));
  EXPECT_FALSE(watcher.Check()) << "told once";
  EXPECT_EQ(watcher.WaitMilliseconds(), -1);
}

// A folder not made yet is watched for from the nearest folder above it, so
// that the first save, which makes it, is told the moment it is made rather
// than at the next poll; from then on the folder itself is watched.
TEST_F(PreferenceWatcherTest, AFolderNotMadeYetIsWatchedForFromAbove) {
  const std::string folder = folder_ + "/not/yet";
  PreferenceWatcher watcher(folder + "/Prefs.sqlite3");
  EXPECT_TRUE(watcher.Check()); // the first look: nothing stored
  EXPECT_EQ(watcher.WaitMilliseconds(), -1) << "waited on, not polled";
  auto theirs = SqlitePreferenceStorage::Make(folder, "Prefs", [](const std::string&) {});
  pollfd told = {watcher.Descriptor(), POLLIN, 0};
  for (const char* text : {"0", "1"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(Save(*theirs, "K", text));
    EXPECT_EQ(poll(&told, 1, 0), 1) << "the save was notified";
    EXPECT_TRUE(watcher.Check());
    EXPECT_FALSE(watcher.Check()) << "told once";
    EXPECT_EQ(watcher.WaitMilliseconds(), -1);
  }
}

// Which file systems are polled: those where other machines write to the
// folder and this one is told nothing. No such mount can be made here, so
// the decision is tried on the types statfs gives.
TEST_F(PreferenceWatcherTest, NetworkFileSystemsArePolled) {
  const struct {
    unsigned long type;
    const char* name;
    bool network;
  } cases[] = {
      {0x6969UL, "NFS", true},
      {0xFF534D42UL, "CIFS", true},
      {0xFE534D42UL, "SMB2", true},
      {0x65735546UL, "FUSE", true},
      {0x01021997UL, "9P", true},
      {0x00C36400UL, "Ceph", true},
      {0xEF53UL, "ext4", false},
      {0x01021994UL, "tmpfs", false},
      {0x9123683EUL, "btrfs", false},
      {0x58465342UL, "XFS", false},
      {0x794C7630UL, "overlayfs", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PreferenceWatcher::IsNetworkFileSystem(c.type), c.network) << c.name;
}

// A look held back by the bound on looks (a flood of notifications that
// change nothing) is made at the end of its round, never dropped: a commit
// that comes in the flood is told by then.
TEST_F(PreferenceWatcherTest, ALookHeldBackByAFloodIsMadeAtTheEndOfItsRound) {
  auto theirs = Storage();
  ASSERT_TRUE(Save(*theirs, "K", "0"));
  PreferenceWatcher watcher(file_);
  ASSERT_TRUE(watcher.Check());
  const std::string journal = file_ + "-journal";
  bool heldBack = false;
  // A round is short: on a busy machine it may end before it is full.
  for (int round = 0; round < 100 && !heldBack; ++round) {
    for (int i = 0; i < PreferenceWatcher::LooksAtOnce; ++i) {
      close(open(journal.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
      unlink(journal.c_str());
      EXPECT_FALSE(watcher.Check());
    }
    ASSERT_TRUE(Save(*theirs, "K", std::to_string(round + 1).c_str()));
    if (watcher.Check())
      continue; // the round had ended: looked at at once
    heldBack = true;
    const int wait = watcher.WaitMilliseconds();
    EXPECT_GE(wait, 0);
    EXPECT_LE(wait, PreferenceWatcher::LookEveryMilliseconds) << "waited for the round's end";
    EXPECT_TRUE(watcher.Wait(PreferenceWatcher::PollMilliseconds)) << "the look was dropped";
    EXPECT_FALSE(watcher.Check()) << "told once";
  }
  if (!heldBack)
    GTEST_SKIP() << "no round of looks was ever full on this machine";
}
