// SPDX-License-Identifier: Apache-2.0
// The SQLite storage of a preference repository: what it keeps, what it
// does with files it cannot use, and two hosts sharing one file.
#include "SqlitePreferenceStorage.h"
#include "SqliteBackend.h"
#include "SqliteRowReader.h"
#include "ZEQSysPreferenceRepository.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SqlitePreferenceStorageTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zeq-storage.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  /// The folder, empty again; the user's alone, as the storage makes it.
  void Empty() {
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    fs::permissions(folder_, fs::perms::owner_all);
  }

  std::unique_ptr<SqlitePreferenceStorage> Storage(const std::string& name = "Prefs") {
    return SqlitePreferenceStorage::Make(folder_, name,
                                         [this](const std::string& w) { warnings_.push_back(w); });
  }

  static ZEQPreferenceValues
  Values(std::initializer_list<std::pair<const char*, const char*>> texts) {
    ZEQPreferenceValues values;
    for (const auto& t : texts)
      values[t.first] = ZEQPreferenceValue::OfText(ZEQUnicodeString(t.second));
    return values;
  }

  /// Writes `changed` over what is stored, each key replacing its value.
  static bool Save(ZEQPreferenceStorage& storage, const ZEQPreferenceValues& changed) {
    ZEQPreferenceValues values;
    return storage.Apply(
        [&](ZEQPreferenceValues& stored, std::set<std::string>& keys) {
          for (const auto& entry : changed) {
            stored[entry.first] = entry.second;
            keys.insert(entry.first);
          }
        },
        values);
  }

  static std::string Text(const ZEQPreferenceValues& values, const std::string& key) {
    auto found = values.find(key);
    return found == values.end() ? "(none)" : found->second.text.ConvertToChar();
  }

  // The files of the folder but the lock file, which only ever holds a lock.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      if (entry.path().filename() != "Prefs.sqlite3.lock")
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string folder_;
  std::vector<std::string> warnings_;
};

TEST_F(SqlitePreferenceStorageTest, KeepsTextsAndIntegersExactly) {
  ZEQPreferenceValues saved = Values({{"MRUName", "Pump/Valve"},
                                      {"it's'); DROP TABLE preference; --", "quoted \"key\""},
                                      {"Empty", ""},
                                      {"Unicode", "caf\xC3\xA9 \xE2\x88\x95 \xF0\x9F\x94\xA9"}});
  saved["Flags"] = ZEQPreferenceValue::OfIntegers({-2147483647 - 1, 0, 2147483647});
  ASSERT_TRUE(Save(*Storage(), saved));
  ZEQPreferenceValues loaded;
  ASSERT_TRUE(Storage()->Load(loaded));
  ASSERT_EQ(loaded.size(), saved.size());
  for (const auto& entry : saved) {
    const ZEQPreferenceValue& value = loaded.at(entry.first);
    EXPECT_EQ(value.kind, entry.second.kind) << entry.first;
    EXPECT_EQ(value.text, entry.second.text) << entry.first;
    EXPECT_EQ(value.integers, entry.second.integers) << entry.first;
  }
  EXPECT_TRUE(warnings_.empty());
}

// Two hosts loaded the same file; each saves only what it changed.
TEST_F(SqlitePreferenceStorageTest, HostsSharingTheFileKeepEachOthersKeys) {
  ASSERT_TRUE(Save(*Storage(), Values({{"Shared", "before"}, {"Kept", "yes"}})));
  auto first = Storage();
  auto second = Storage();
  ZEQPreferenceValues unused;
  ASSERT_TRUE(first->Load(unused));
  ASSERT_TRUE(second->Load(unused));
  ASSERT_TRUE(Save(*first, Values({{"FromFirst", "1"}, {"Shared", "first"}})));
  ASSERT_TRUE(Save(*second, Values({{"FromSecond", "2"}, {"Shared", "second"}})));
  ZEQPreferenceValues loaded;
  ASSERT_TRUE(Storage()->Load(loaded));
  EXPECT_EQ(Text(loaded, "FromFirst"), "1");
  EXPECT_EQ(Text(loaded, "FromSecond"), "2");
  EXPECT_EQ(Text(loaded, "Shared"), "second");
  EXPECT_EQ(Text(loaded, "Kept"), "yes");
}

// A change is computed from what is stored when it is written, not from what
// its host read before: another host's value written in between is the one
// the change sees.
TEST_F(SqlitePreferenceStorageTest, AChangeSeesWhatIsStoredWhenItIsWritten) {
  ASSERT_TRUE(Save(*Storage(), Values({{"List", "a"}})));
  auto first = Storage();
  ZEQPreferenceValues before;
  ASSERT_TRUE(first->Load(before));
  ASSERT_TRUE(Save(*Storage(), Values({{"List", "a/b"}, {"Other", "x"}})));
  ZEQPreferenceValues committed;
  ASSERT_TRUE(first->Apply(
      [](ZEQPreferenceValues& values, std::set<std::string>& changed) {
        const std::string list = values.at("List").text.ConvertToChar();
        values["List"] = ZEQPreferenceValue::OfText(ZEQUnicodeString((list + "/c").c_str()));
        changed.insert("List");
      },
      committed));
  EXPECT_EQ(Text(committed, "List"), "a/b/c");
  EXPECT_EQ(Text(committed, "Other"), "x") << "the committed values are all that is stored";
  ZEQPreferenceValues loaded;
  ASSERT_TRUE(Storage()->Load(loaded));
  EXPECT_EQ(Text(loaded, "List"), "a/b/c");
  EXPECT_EQ(first->Failure(), "");
}

// A text past the limit is left out when read, with a warning naming it; the
// keys beside it are read.
TEST_F(SqlitePreferenceStorageTest, LeavesOutATextStoredPastTheLimit) {
  for (std::size_t size :
       {ZEQSysPreferenceRepository::MaxTextBytes, ZEQSysPreferenceRepository::MaxTextBytes + 1}) {
    Empty();
    warnings_.clear();
    ZEQPreferenceValues values = Values({{"Beside", "kept"}});
    values["Big"] = ZEQPreferenceValue::OfText(ZEQUnicodeString(std::string(size, 'n').c_str()));
    ASSERT_TRUE(Save(*Storage(), values));
    ZEQPreferenceValues loaded;
    // Refused before it is read: SQLite holds its page cache, never the text.
    const sqlite3_int64 before = sqlite3_memory_used();
    sqlite3_memory_highwater(1);
    ASSERT_TRUE(Storage()->Load(loaded));
    const sqlite3_int64 held = sqlite3_memory_highwater(0) - before;
    EXPECT_EQ(Text(loaded, "Beside"), "kept");
    const bool fits = size <= ZEQSysPreferenceRepository::MaxTextBytes;
    if (!fits) {
      EXPECT_LT(held, 8 << 20) << "bytes SQLite held while refusing " << size;
    }
    EXPECT_EQ(loaded.count("Big"), fits ? 1u : 0u) << size;
    ASSERT_EQ(warnings_.size(), fits ? 0u : 1u) << size;
    if (!fits) {
      EXPECT_NE(warnings_[0].find("under the key Big"), std::string::npos) << warnings_[0];
    }
  }
}

TEST_F(SqlitePreferenceStorageTest, MovesAsideWhatItCannotReadAndStartsEmpty) {
  struct Case {
    const char* what;
    std::string content;
  } cases[] = {
      {"a text file", "these are not preferences\n"},
      {"a database header and garbage",
       std::string("SQLite format 3\0", 16) + std::string(4080, 'x')},
  };
  for (const Case& c : cases) {
    Empty();
    warnings_.clear();
    std::ofstream(folder_ + "/Prefs.sqlite3", std::ios::binary) << c.content;
    ZEQPreferenceValues loaded;
    Storage()->Load(loaded);
    EXPECT_TRUE(loaded.empty()) << c.what;
    ASSERT_EQ(warnings_.size(), 1u) << c.what;
    EXPECT_NE(warnings_[0].find("moved aside"), std::string::npos) << warnings_[0];
    EXPECT_EQ(Files(), (std::vector<std::string>{"Prefs.sqlite3.damaged"})) << c.what;
    std::ifstream aside(folder_ + "/Prefs.sqlite3.damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.content) << c.what;
  }
}

// What SQLite keeps beside a file goes aside with it: a log replayed into a
// new file would damage it. (SQLite itself drops a log it opens and cannot
// use, so the file here is one it never opens.)
TEST_F(SqlitePreferenceStorageTest, MovesTheFilesBesideADamagedFileAsideWithIt) {
  ASSERT_EQ(mkfifo((folder_ + "/Prefs.sqlite3").c_str(), 0600), 0);
  for (const char* name : {"Prefs.sqlite3-wal", "Prefs.sqlite3-shm"})
    std::ofstream(folder_ + "/" + name) << "garbage";
  ZEQPreferenceValues loaded;
  Storage()->Load(loaded);
  EXPECT_EQ(Files(), (std::vector<std::string>{"Prefs.sqlite3.damaged", "Prefs.sqlite3.damaged-shm",
                                               "Prefs.sqlite3.damaged-wal"}));
}

TEST_F(SqlitePreferenceStorageTest, NeverOverwritesAFileMovedAsideBefore) {
  for (int round = 0; round < 3; ++round) {
    std::ofstream(folder_ + "/Prefs.sqlite3") << "garbage " << round;
    ZEQPreferenceValues loaded;
    Storage()->Load(loaded);
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"Prefs.sqlite3.damaged", "Prefs.sqlite3.damaged-2",
                                               "Prefs.sqlite3.damaged-3"}));
}

TEST_F(SqlitePreferenceStorageTest, ADamagedPageOrAForeignDatabaseIsMovedAside) {
  // A page of the preference table overwritten.
  ASSERT_TRUE(Save(*Storage(), Values({{"Key", "value"}})));
  {
    std::fstream file(folder_ + "/Prefs.sqlite3", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(4096);
    file << std::string(4096, '\xFF');
  }
  ZEQPreferenceValues loaded;
  Storage()->Load(loaded);
  EXPECT_TRUE(loaded.empty());
  EXPECT_EQ(Files(), (std::vector<std::string>{"Prefs.sqlite3.damaged"}));

  // A sound database that holds something else.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ + "/Prefs.sqlite3").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE invoices(number INTEGER)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  Storage()->Load(loaded);
  EXPECT_TRUE(loaded.empty());
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"Prefs.sqlite3.damaged", "Prefs.sqlite3.damaged-2"}));
  ASSERT_EQ(warnings_.size(), 2u);
  EXPECT_NE(warnings_[1].find("holds no preferences"), std::string::npos) << warnings_[1];
}

// Reads `bytes` at `at` of the file, or writes them there.
void Patch(const std::string& path, long at, std::string& bytes, bool write) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(at);
  if (write)
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  else
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

unsigned Big16(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) << 8 |
                               static_cast<unsigned char>(bytes[at + 1]));
}

std::string Pragma(const std::string& path, const char* pragma) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot open";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, pragma, -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    verdict = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return verdict;
}

// Drops the last entry of the key index's one leaf page and gives its room
// back, so that the page stays well formed: the quick check finds nothing.
void DropLastIndexEntry(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_stmt* root = nullptr;
  long page = 0;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT rootpage FROM sqlite_master"
                               " WHERE name = 'sqlite_autoindex_preference_1'",
                               -1, &root, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(root), SQLITE_ROW);
  page = sqlite3_column_int(root, 0);
  sqlite3_finalize(root);
  sqlite3_close(db);
  std::string header(100, '\0');
  Patch(path, 0, header, false);
  const long pageBytes = Big16(header, 16);
  std::string leaf(static_cast<std::size_t>(pageBytes), '\0');
  Patch(path, (page - 1) * pageBytes, leaf, false);
  ASSERT_EQ(leaf[0], '\x0A') << "an index leaf";
  const unsigned cells = Big16(leaf, 3);
  ASSERT_GE(cells, 2u);
  const unsigned last = Big16(leaf, 8 + 2 * (cells - 1));
  ASSERT_EQ(last, Big16(leaf, 5)) << "the last cell is the first of the content";
  const unsigned next = last + 1 + static_cast<unsigned char>(leaf[last]); // a short payload
  leaf[3] = static_cast<char>((cells - 1) >> 8);
  leaf[4] = static_cast<char>((cells - 1) & 0xFF);
  leaf[5] = static_cast<char>(next >> 8);
  leaf[6] = static_cast<char>(next & 0xFF);
  Patch(path, (page - 1) * pageBytes, leaf, true);
}

// Damage SQLite's own checks call fine, or report as no damage: an index
// that misses a key (a save would write the key a second time), and a
// header SQLite cannot read. Either is moved aside once; the next save
// starts a sound file.
TEST_F(SqlitePreferenceStorageTest, DamageTheQuickCheckPassesIsMovedAside) {
  const std::string path = folder_ + "/Prefs.sqlite3";
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* said;
  } cases[] = {
      {"an index missing a key", [&] { DropLastIndexEntry(path); },
       "the index of its keys does not match its rows"},
      {"a schema format the reader does not know",
       [&] {
         std::string format("\0\0\0\x09", 4);
         Patch(path, 44, format, true);
       },
       "unsupported file format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Empty();
    warnings_.clear();
    ASSERT_TRUE(Save(*Storage(), Values({{"A", "1"}, {"B", "2"}, {"C", "3"}})));
    c.damage();
    if (c.what == cases[0].what) {
      ASSERT_EQ(Pragma(path, "PRAGMA quick_check"), "ok");
    }
    ZEQPreferenceValues loaded;
    auto storage = Storage();
    storage->Load(loaded);
    EXPECT_TRUE(loaded.empty());
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find(std::string("(") + c.said + "); moved aside"), std::string::npos)
        << warnings_[0];
    ASSERT_TRUE(Save(*storage, Values({{"C", "4"}})));
    EXPECT_EQ(Files(), (std::vector<std::string>{"Prefs.sqlite3", "Prefs.sqlite3.damaged"}));
    EXPECT_EQ(Pragma(path, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Pragma(path, "SELECT count(*) FROM preference"), "1");
  }
}

// What one store costs is bounded, not only each value: a file of more keys
// than a store may hold is refused in one line, and left as it is.
TEST_F(SqlitePreferenceStorageTest, AStoreOfMoreKeysThanAnyMayHoldIsRefusedAndKept) {
  const std::string path = folder_ + "/Prefs.sqlite3";
  ASSERT_TRUE(Save(*Storage(), Values({{"A", "1"}})));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string fill =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(SqliteRowReader::MostRows) +
      ") INSERT INTO preference (key, text) SELECT 'k' || i, 'v' FROM n";
  ASSERT_EQ(sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  ZEQPreferenceValues loaded;
  EXPECT_FALSE(Storage()->Load(loaded));
  EXPECT_TRUE(loaded.empty());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find(": it holds more than a store may (100000 keys"), std::string::npos)
      << warnings_[0];
  EXPECT_EQ(Files(), std::vector<std::string>{"Prefs.sqlite3"});
}

// The bound is well above a history of a million entries in the five keys
// the impact command writes (some 125 MiB): such a store is read whole.
TEST_F(SqlitePreferenceStorageTest, AStoreOfALongHistoryIsReadWhole) {
  const char* const keys[] = {"MRUName", "MRUNameTYPE", "MRUNameUUID", "MRUNameContextName",
                              "MRUNameContextUUID"};
  const std::string text(std::size_t(25) << 20, 'x');
  ZEQPreferenceValues history;
  for (const char* key : keys)
    history[key] = ZEQPreferenceValue::OfText(ZEQUnicodeString::FromUtf8(text.data(), text.size()));
  ASSERT_TRUE(Save(*Storage(), history));
  ZEQPreferenceValues loaded;
  ASSERT_TRUE(Storage()->Load(loaded)) << (warnings_.empty() ? "" : warnings_[0]);
  EXPECT_TRUE(warnings_.empty()) << warnings_[0];
  for (const char* key : keys)
    EXPECT_EQ(loaded[key].text.GetLengthInChar(), static_cast<int>(text.size())) << key;
}

// A link in place of the database is never followed: what it points to
// (here a store of its own) is neither read nor written, and the link is
// moved aside as the name of no store.
TEST_F(SqlitePreferenceStorageTest, ALinkInPlaceOfTheDatabaseIsMovedAsideNotFollowed) {
  const std::string elsewhere = folder_ + "/elsewhere";
  fs::create_directories(elsewhere);
  auto target = SqlitePreferenceStorage::Make(elsewhere, "Prefs", [](const std::string&) {});
  ASSERT_TRUE(Save(*target, Values({{"Kept", "yes"}})));
  fs::create_symlink("elsewhere/Prefs.sqlite3", folder_ + "/Prefs.sqlite3");
  ZEQPreferenceValues loaded;
  ASSERT_TRUE(Storage()->Load(loaded));
  EXPECT_TRUE(loaded.empty());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("(it is a link, not a file); moved aside"), std::string::npos)
      << warnings_[0];
  EXPECT_TRUE(fs::is_symlink(folder_ + "/Prefs.sqlite3.damaged"));
  ASSERT_TRUE(Save(*Storage(), Values({{"New", "1"}})));
  EXPECT_FALSE(fs::is_symlink(folder_ + "/Prefs.sqlite3"));
  ASSERT_TRUE(target->Load(loaded));
  EXPECT_EQ(Text(loaded, "Kept"), "yes");
  EXPECT_EQ(loaded.count("New"), 0u);
}

// Told not to wait, a storage another process holds fails at once: it never
// gets as far as telling the user of a long wait.
TEST_F(SqlitePreferenceStorageTest, WithoutWaitingALockedDatabaseFailsAtOnce) {
  ASSERT_TRUE(Save(*Storage(), Values({{"Kept", "yes"}})));
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ + "/Prefs.sqlite3").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto storage = SqlitePreferenceStorage::Make(
      folder_, "Prefs", [this](const std::string& w) { warnings_.push_back(w); }, 1000);
  storage->SetWaiting(false);
  ZEQPreferenceValues loaded;
  EXPECT_FALSE(storage->Load(loaded));
  EXPECT_FALSE(Save(*storage, Values({{"New", "1"}})));
  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  for (const std::string& warning : warnings_)
    EXPECT_EQ(warning.find("waiting for it"), std::string::npos) << warning;
  EXPECT_EQ(warnings_.size(), 2u) << "a failed read and a failed save";
  storage->SetWaiting(true);
  EXPECT_TRUE(Save(*storage, Values({{"New", "1"}})));
}

/// Another process's lock on the storage: the lock file's, or SQLite's own
/// on the database; held until destroyed.
class HeldLock {
public:
  HeldLock(const std::string& path, bool lockFile) {
    if (lockFile) {
      fd_ = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0);
    } else {
      EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
  }
  ~HeldLock() {
    if (fd_ >= 0)
      close(fd_);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }

private:
  int fd_ = -1;
  sqlite3* db_ = nullptr;
};

// A wait that ended without the lock, cancelled from the hook or timed out,
// is not made again by the next loads and saves: each tries once, until one
// finds the lock free; a lock taken after that is waited for again.
TEST_F(SqlitePreferenceStorageTest, AfterAWaitInVainItTriesOnceUntilItFindsTheLockFree) {
  ASSERT_TRUE(Save(*Storage(), Values({{"Kept", "yes"}})));
  struct Case {
    const char* what;
    bool lockFile;
    int waitMilliseconds;
    int cancelAt; // the step the hook cancels at; 0: never
  } cases[] = {
      {"the lock file, the wait cancelled", true, 600000, 3},
      {"the database, the wait cancelled", false, 600000, 3},
      {"the lock file, the wait timed out", true, 1, 0},
      {"the database, the wait timed out", false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto storage = SqlitePreferenceStorage::Make(
        folder_, "Prefs", [this](const std::string& w) { warnings_.push_back(w); },
        c.waitMilliseconds);
    int steps = 0;
    storage->SetWaitHook([&](const SqlitePreferenceStorage::WaitProgress& progress) {
      EXPECT_EQ(progress.path, folder_ + "/Prefs.sqlite3");
      EXPECT_EQ(progress.mostMilliseconds, c.waitMilliseconds);
      EXPECT_GE(progress.waitedMilliseconds, 0);
      ++steps;
      return c.cancelAt == 0 || steps < c.cancelAt;
    });
    ZEQPreferenceValues loaded;
    auto held = std::make_unique<HeldLock>(folder_ + "/Prefs.sqlite3", c.lockFile);
    EXPECT_FALSE(Save(*storage, Values({{"New", "1"}})));
    if (c.cancelAt) {
      EXPECT_EQ(steps, c.cancelAt);
      EXPECT_NE(storage->Failure().find("(the wait was cancelled)"), std::string::npos)
          << storage->Failure();
    }
    steps = 0;
    EXPECT_FALSE(Save(*storage, Values({{"New", "1"}})));
    EXPECT_FALSE(storage->Load(loaded));
    EXPECT_EQ(steps, 0) << "waited again for a lock seen held";
    EXPECT_NE(storage->Failure().find("not waited for until it is seen free"), std::string::npos)
        << storage->Failure();
    held.reset();
    EXPECT_TRUE(Save(*storage, Values({{"New", "1"}})));
    EXPECT_EQ(steps, 0);
    held = std::make_unique<HeldLock>(folder_ + "/Prefs.sqlite3", c.lockFile);
    EXPECT_FALSE(Save(*storage, Values({{"New", "2"}})));
    if (c.cancelAt) {
      EXPECT_EQ(steps, c.cancelAt) << "a lock taken again is waited for again";
    }
  }
}

// A folder and files an older host left open to every user are closed to
// them at the first load, with one notice naming the folder.
TEST_F(SqlitePreferenceStorageTest, ClosesTheFolderAndFilesToOtherUsersSayingSoOnce) {
  ASSERT_TRUE(Save(*Storage(), Values({{"Kept", "yes"}})));
  const std::string path = folder_ + "/Prefs.sqlite3";
  const std::pair<std::string, mode_t> modes[] = {
      {folder_, 0700}, {path, 0600}, {path + ".lock", 0600}};
  for (const auto& entry : modes)
    ASSERT_EQ(chmod(entry.first.c_str(), entry.second | 0055), 0);
  for (int load = 0; load < 2; ++load) {
    ZEQPreferenceValues loaded;
    ASSERT_TRUE(Storage()->Load(loaded));
    EXPECT_EQ(Text(loaded, "Kept"), "yes");
  }
  EXPECT_EQ(warnings_, std::vector<std::string>{"the settings folder " + folder_ +
                                                " was open to other users (mode 0755); it is now"
                                                " 0700, as it holds your preferences"});
  for (const auto& entry : modes) {
    struct stat info;
    ASSERT_EQ(stat(entry.first.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, entry.second) << entry.first;
  }
}

// A front end's hook may run its event loop, and with it another save: that
// one is refused at once, and the wait it came from goes on.
TEST_F(SqlitePreferenceStorageTest, ALoadOrSaveFromTheWaitHookIsRefused) {
  ASSERT_TRUE(Save(*Storage(), Values({{"Kept", "yes"}})));
  auto storage = Storage();
  auto held = std::make_unique<HeldLock>(folder_ + "/Prefs.sqlite3", true);
  std::vector<bool> nested;
  storage->SetWaitHook([&](const SqlitePreferenceStorage::WaitProgress&) {
    ZEQPreferenceValues loaded;
    nested.push_back(Save(*storage, Values({{"Nested", "1"}})));
    nested.push_back(storage->Load(loaded));
    held.reset(); // let go as the outer wait goes on
    return true;
  });
  EXPECT_TRUE(Save(*storage, Values({{"Outer", "1"}})));
  EXPECT_EQ(nested, (std::vector<bool>{false, false}));
  EXPECT_EQ(storage->Failure(), "");
  ZEQPreferenceValues loaded;
  ASSERT_TRUE(Storage()->Load(loaded));
  EXPECT_EQ(Text(loaded, "Outer"), "1");
  EXPECT_EQ(loaded.count("Nested"), 0u);
}

TEST_F(SqlitePreferenceStorageTest, AFailedSaveWarnsOnceAndSucceedsOnceTheFolderCanBeMade) {
  std::ofstream(folder_ + "/blocked") << "a file where the folder should be";
  auto storage =
      SqlitePreferenceStorage::Make(folder_ + "/blocked/settings", "Prefs",
                                    [this](const std::string& w) { warnings_.push_back(w); });
  EXPECT_FALSE(Save(*storage, Values({{"A", "1"}})));
  EXPECT_FALSE(Save(*storage, Values({{"A", "1"}, {"B", "2"}})));
  EXPECT_EQ(warnings_.size(), 1u);
  fs::remove(folder_ + "/blocked");
  EXPECT_TRUE(Save(*storage, Values({{"A", "1"}, {"B", "2"}})));
  ZEQPreferenceValues loaded;
  ASSERT_TRUE(storage->Load(loaded));
  EXPECT_EQ(loaded.size(), 2u);
  // After a success, a new failure warns again.
  fs::remove_all(folder_ + "/blocked");
  std::ofstream(folder_ + "/blocked") << "blocked again";
  EXPECT_FALSE(Save(*storage, Values({{"C", "3"}})));
  EXPECT_EQ(warnings_.size(), 2u);
}

TEST_F(SqlitePreferenceStorageTest, BuildsNoPathFromANameThatIsNotAPlainFileName) {
  for (const char* name :
       {"", ".", "..", ".hidden", "a/b", "../up", "a\\b", "tab\tname", "del\x7F"})
    EXPECT_EQ(Storage(name), nullptr) << name;
  EXPECT_NE(Storage("ROQImpactCombo"), nullptr);
}

} // namespace

TEST_F(SqlitePreferenceStorageTest, AReloadReadsPastAHeldLockFileAndLeavesDamageToLoad) {
  auto mine = Storage();
  ASSERT_TRUE(Save(*mine, Values({{"K", "mine"}})));
  ASSERT_TRUE(Save(*Storage(), Values({{"K", "theirs"}})));
  // Another host holds the lock file (as it does through its whole save).
  const int lock = open((folder_ + "/Prefs.sqlite3.lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  mine->SetWaiting(false);
  struct Case {
    const char* what;
    const char* content; // written over the file first; null: left as it is
    bool read;
    const char* text;
  } cases[] = {
      {"a valid file is read without the lock", nullptr, true, "theirs"},
      {"damage is left to Load, which needs the lock", "not a database", false, "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.content)
      std::ofstream(folder_ + "/Prefs.sqlite3", std::ios::trunc) << c.content;
    ZEQPreferenceValues values;
    EXPECT_EQ(mine->Reload(values), c.read);
    EXPECT_EQ(Text(values, "K"), c.text);
  }
  close(lock);
  EXPECT_FALSE(fs::exists(folder_ + "/Prefs.sqlite3.damaged")) << "moved aside only under the lock";
}

// A reload after another program's commit reads and checks the rows only; a
// damage only the check of the whole file finds (here the key's index) is
// found by the next save before it trusts what was read, and moved aside.
TEST_F(SqlitePreferenceStorageTest, AReloadChecksTheRowsAndTheNextSaveTheWholeFile) {
  ASSERT_TRUE(Save(*Storage(), Values({{"K", "theirs"}})));
  auto mine = SqlitePreferenceStorage::Make(
      folder_, "Prefs", [this](const std::string& w) { warnings_.push_back(w); });
  ZEQPreferenceValues values;
  ASSERT_TRUE(mine->Load(values));
  ASSERT_TRUE(Save(*Storage(), Values({{"K", "again"}})));
  {
    // The index is the third page; the table's rows are on the second.
    std::fstream file(folder_ + "/Prefs.sqlite3", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(2 * 4096);
    file << std::string(4096, '\xFF');
  }
  ASSERT_TRUE(mine->Reload(values));
  EXPECT_EQ(Text(values, "K"), "again");
  EXPECT_EQ(Files(), std::vector<std::string>{"Prefs.sqlite3"}) << "nothing moved aside";

  ASSERT_TRUE(Save(*mine, Values({{"L", "mine"}})));
  EXPECT_EQ(Files(), (std::vector<std::string>{"Prefs.sqlite3", "Prefs.sqlite3.damaged"}));
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("damaged"), std::string::npos) << warnings_[0];
}

namespace {

/// Whether another open of the lock file of `path`, or another connection to
/// `path`, finds a lock held now; with `sqlite` false, the lock file alone.
bool LockedNow(const std::string& path, bool sqlite) {
  bool held = false;
  const int fd = open((path + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
  }
  struct stat info;
  if (!sqlite || held || lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return held;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_BUSY)
    held = true;
  else
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return held;
}

} // namespace

// Whatever the storage has to say, it says once it holds no lock: a receiver
// that blocks (standard error a full pipe nobody reads) would otherwise hold
// up every other host's loads and saves.
TEST_F(SqlitePreferenceStorageTest, SaysNothingWhileItHoldsALock) {
  const std::string path = folder_ + "/Prefs.sqlite3";
  const std::string big(ZEQSysPreferenceRepository::MaxTextBytes + 1, 'n');
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::function<void(SqlitePreferenceStorage&)> run;
    const char* said;
    bool sqlite = true; // SQLite's lock looked at too (not while the test holds it)
  } cases[] = {
      {"damage found by a load", [&] { std::ofstream(path) << "not a database"; },
       [](SqlitePreferenceStorage& storage) {
         ZEQPreferenceValues values;
         storage.Load(values);
       },
       "moved aside"},
      {"damage found by a save", [&] { std::ofstream(path) << "not a database"; },
       [](SqlitePreferenceStorage& storage) {
         Save(storage, Values({{"K", "v"}}));
       },
       "moved aside"},
      {"a text past the limit, loaded",
       [&] {
         ASSERT_TRUE(Save(*Storage(), Values({{"Big", big.c_str()}})));
       },
       [](SqlitePreferenceStorage& storage) {
         ZEQPreferenceValues values;
         storage.Load(values);
       },
       "that key is left out"},
      {"a text past the limit, reloaded",
       [&] {
         ASSERT_TRUE(Save(*Storage(), Values({{"Big", big.c_str()}})));
       },
       [](SqlitePreferenceStorage& storage) {
         ZEQPreferenceValues values;
         storage.Reload(values);
       },
       "that key is left out"},
      {"a wait for SQLite's lock, the lock file held",
       [&] {
         ASSERT_TRUE(Save(*Storage(), Values({{"K", "v"}})));
       },
       [&](SqlitePreferenceStorage& storage) {
         const HeldLock other(path, false);
         Save(storage, Values({{"K", "w"}}));
       },
       "waiting for it", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Empty();
    c.prepare();
    std::vector<std::pair<std::string, bool>> said; // each line, and whether a lock was held
    auto storage = SqlitePreferenceStorage::Make(
        folder_, "Prefs",
        [&](const std::string& w) { said.emplace_back(w, LockedNow(path, c.sqlite)); }, 400);
    c.run(*storage);
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said.front().first.find(c.said), std::string::npos) << said.front().first;
    for (const auto& [line, held] : said)
      EXPECT_FALSE(held) << "said holding a lock: " << line;
  }
}

// A store damaged again and again in one way (another program swapping files
// in, round after round) is moved aside every time, and each kind of damage
// is said once.
TEST_F(SqlitePreferenceStorageTest, EveryDamagedFileIsMovedAsideAndEachKindSaidOnce) {
  const std::string path = folder_ + "/Prefs.sqlite3";
  auto storage = Storage();
  constexpr int Rounds = 3;
  for (int round = 0; round < Rounds; ++round) {
    std::ofstream(path) << "not a database " << round;
    ZEQPreferenceValues values;
    storage->Load(values);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    storage->Load(values);
  }
  EXPECT_EQ(Files().size(), 2u * Rounds);
  ASSERT_EQ(warnings_.size(), 2u) << warnings_.back();
  EXPECT_NE(warnings_[0].find("(file is not a database); moved aside to " + path + ".damaged;"),
            std::string::npos)
      << warnings_[0];
  EXPECT_NE(warnings_[1].find("(it is not a file); moved aside to " + path + ".damaged-2;"),
            std::string::npos)
      << warnings_[1];
  // What keeps a file from moving aside is said too, once for each reason.
  for (int n = 2; n < 1000; ++n)
    if (!fs::exists(path + ".damaged-" + std::to_string(n)))
      std::ofstream(path + ".damaged-" + std::to_string(n));
  for (int round = 0; round < Rounds; ++round) {
    std::ofstream(path) << "not a database";
    ZEQPreferenceValues values;
    storage->Load(values);
  }
  ASSERT_EQ(warnings_.size(), 3u);
  EXPECT_NE(warnings_[2].find("cannot be moved aside: no free name"), std::string::npos)
      << warnings_[2];
}

// A folder of another user is not looked into, not even by a reload taking
// in another program's save: nothing of it is opened, closed to others or
// made.
TEST_F(SqlitePreferenceStorageTest, AFolderOfAnotherUserIsRefusedByAReloadToo) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root can give a folder to another user";
  auto mine = Storage();
  ASSERT_TRUE(Save(*mine, Values({{"K", "mine"}})));
  const std::string path = folder_ + "/Prefs.sqlite3";
  ASSERT_EQ(unlink((path + ".lock").c_str()), 0);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(chown(folder_.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
  ZEQPreferenceValues values;
  EXPECT_FALSE(mine->Reload(values));
  EXPECT_TRUE(values.empty());
  ASSERT_FALSE(warnings_.empty());
  EXPECT_NE(warnings_.back().find("belongs to another user (uid 65534, mode 0777)"),
            std::string::npos)
      << warnings_.back();
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_FALSE(fs::exists(path + ".lock"));
}

// Another process asking over and over whether the store is held (the hosts'
// lock, SQLite's) makes none of this host's saves fail: the look must not
// hold either lock at the moment a save tries it.
TEST_F(SqlitePreferenceStorageTest, AskingWhetherTheStoreIsHeldFailsNoSave) {
  auto mine = Storage();
  ASSERT_TRUE(Save(*mine, Values({{"K", "0"}})));
  mine->SetWaiting(false); // a save that meets the lock held fails at once
  int ready[2], stop[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(stop), 0);
  constexpr int Askers = 3;
  std::vector<pid_t> askers;
  for (int n = 0; n < Askers; ++n) {
    const pid_t asker = fork();
    ASSERT_GE(asker, 0);
    if (asker == 0) {
      close(ready[0]);
      close(stop[1]);
      fcntl(stop[0], F_SETFL, O_NONBLOCK);
      char byte = 0;
      SqliteBackend backend(folder_, Warn(), {});
      backend.Held("Prefs");
      if (write(ready[1], &byte, 1) != 1)
        _exit(2);
      while (read(stop[0], &byte, 1) < 0 && errno == EAGAIN)
        backend.Held("Prefs");
      _exit(0);
    }
    askers.push_back(asker);
  }
  close(ready[1]);
  close(stop[0]);
  for (int n = 0; n < Askers; ++n) {
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "asker " << n << " started";
  }
  int failed = 0;
  constexpr int Saves = 1000;
  for (int i = 1; i <= Saves; ++i)
    if (!Save(*mine, Values({{"K", std::to_string(i).c_str()}})))
      ++failed;
  close(stop[1]);
  for (const pid_t asker : askers) {
    int status = 0;
    ASSERT_EQ(waitpid(asker, &status, 0), asker);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  close(ready[0]);
  EXPECT_EQ(failed, 0) << "of " << Saves << " saves";
  ZEQPreferenceValues values;
  ASSERT_TRUE(Storage()->Load(values));
  EXPECT_EQ(Text(values, "K"), std::to_string(Saves));
}
