// SPDX-License-Identifier: Apache-2.0
// Hosts sharing one settings folder, as real processes: many recording at
// once, a database another program keeps locked, saves that cannot succeed,
// and many hosts meeting one damaged file.
#include "ComponentUuid.h"
#include "HostProcess.h"
#include "ProgramCopy.h"
#include "ScratchFolder.h"
#include "StoredPreferences.h"
#include "TextChecks.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zeq_edges;

namespace {

using Stored = std::map<std::string, std::string>;

const char* const HistoryLists[] = {"MRUName", "MRUNameTYPE", "MRUNameUUID", "MRUNameContextName",
                                    "MRUNameContextUUID"};

// A session that selects `ids` (each named as itself, of type "T" + its ID),
// runs the impact command on them, then writes `key` (when not empty).
std::string Recording(const std::vector<std::string>& ids, const std::string& key = "") {
  std::string journal = "load\nstart\nwindow open doc\n";
  for (const std::string& id : ids)
    journal += "component " + id + " name=" + id + " type=T" + id + "\n";
  journal += "select doc";
  for (const std::string& id : ids)
    journal += " " + id;
  journal += "\nimpact\n";
  if (!key.empty())
    journal += "prefs set " + key + " " + key + "\n";
  return journal;
}

std::vector<std::string> Entries(const Stored& stored, const char* key) {
  auto found = stored.find(key);
  return found == stored.end() || found->second.empty() ? std::vector<std::string>()
                                                        : Split(found->second, '/');
}

// The history's names, after checking that the five lists are aligned:
// entry i of each list belongs to name i.
std::vector<std::string> AlignedHistory(const Stored& stored) {
  const std::vector<std::string> names = Entries(stored, "MRUName");
  for (const char* list : HistoryLists)
    EXPECT_EQ(Entries(stored, list).size(), names.size()) << list;
  const auto types = Entries(stored, "MRUNameTYPE");
  const auto uuids = Entries(stored, "MRUNameUUID");
  for (std::size_t i = 0; i < names.size() && i < types.size() && i < uuids.size(); ++i) {
    EXPECT_EQ(types[i], "T" + names[i]) << i;
    EXPECT_EQ(uuids[i], ComponentUuid(names[i])) << i;
  }
  return names;
}

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return verdict;
}

/// Another program's write lock on a database: held from construction to
/// Release.
class HeldLock {
public:
  explicit HeldLock(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~HeldLock() { Release(); }
  void Release() {
    if (db_)
      sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

private:
  sqlite3* db_ = nullptr;
};

// Where the changes the store could not take go.
enum class Unsaved {
  Kept,    ///< in the kept file, named by their names
  Listed,  ///< nowhere: the keys not saved are listed
  EitherOr ///< either, as the disk lets the kept file be written
};

// A session that ended with changes it could not save: status 3, and one
// last line naming the file, the reason and the changes kept for the next
// start (here "b", and the key "New" when the session wrote it), or else
// every key not saved.
void ExpectUnsaved(const HostResult& run, const std::string& path, Unsaved how) {
  EXPECT_EQ(run.status, 3) << run.err;
  const std::vector<std::string> lines = run.ErrLines();
  ASSERT_FALSE(lines.empty());
  const std::string& last = lines.back();
  EXPECT_TRUE(StartsWith(last, "zeq-host: error: cannot save the preferences " + path + ": "))
      << last;
  const std::string folder = path.substr(0, path.rfind('/'));
  const std::string keptEntries =
      "; kept for the next start in " + folder + "/ROQImpactCombo.kept: b";
  const bool kept = EndsWith(last, keptEntries) || EndsWith(last, keptEntries + ", the key New");
  const bool listed =
      last.find("; not saved: ") != std::string::npos && last.find("MRUName") != std::string::npos;
  if (how == Unsaved::Kept)
    EXPECT_TRUE(kept) << last;
  else if (how == Unsaved::Listed)
    EXPECT_TRUE(listed) << last;
  else
    EXPECT_TRUE(kept || listed) << last;
}

// The host run as a user who may not write what root seeded, when the test
// runs as root; as the test's own user otherwise.
bool AsAnotherUser() {
  if (geteuid() != 0)
    return true;
  return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

class SharedSettings : public ::testing::Test {
protected:
  void SetUp() override {
    // Readable by the other user some cases run the host as.
    chmod(scratch_.Path().c_str(), 0755);
  }

  /// A folder holding the history a1 ... a5 and the key Seed; returns what is stored.
  Stored Seed() {
    HostResult seeded = RunHost({"--settings", settings_, "-"},
                                Recording({"a1", "a2", "a3", "a4", "a5"}, "Seed"), scratch_.Path());
    EXPECT_EQ(seeded.status, 0) << seeded.err;
    return ReadStored(path_);
  }

  /// Readies runs of zeq-host as another user (RunAsAnotherUser); why that
  /// user cannot run it, when it cannot.
  std::string CannotRunAsAnotherUser() {
    if (geteuid() != 0)
      return std::string();
    copy_ = std::make_unique<ProgramCopy>(scratch_ / "program");
    return copy_->UnreachableBy(65534, 65534);
  }
  HostResult RunAsAnotherUser(const std::vector<std::string>& args, const std::string& input) {
    Environment needs = copy_ ? copy_->Needs() : Environment();
    return RunProgramPrepared(copy_ ? copy_->Program() : HostProgram(), args, input,
                              scratch_.Path(), needs, AsAnotherUser);
  }

  ScratchFolder scratch_;
  std::string settings_ = scratch_ / "settings";
  std::string path_ = settings_ + "/" + RepositoryFile;
  std::unique_ptr<ProgramCopy> copy_;
};

const std::vector<std::string> SeededHistory = {"a1", "a2", "a3", "a4", "a5"};

// Hosts at once, in rounds, each recording a component of its own (the same
// every round, so that it moves to the most recent place) and one new one
// per round, and writing a key per round. The newest round's entries and
// every host's own one are the 16 most recent; the cap of 20 keeps four more,
// from the round before.
TEST_F(SharedSettings, ManyHostsRecordingAtOnceLoseNoEntryAndNoKey) {
  constexpr int Hosts = 8;
  constexpr int Rounds = 3;
  for (int round = 0; round < Rounds; ++round) {
    std::vector<HostResult> results(Hosts);
    std::vector<std::thread> hosts;
    for (int h = 0; h < Hosts; ++h)
      hosts.emplace_back([&, h] {
        const std::string own = "h" + std::to_string(h);
        const std::string id = own + "r" + std::to_string(round);
        results[h] = RunHost({"--settings", settings_, "-"}, Recording({own, id}, "k" + id),
                             scratch_.Path());
      });
    for (std::thread& host : hosts)
      host.join();
    for (const HostResult& result : results) {
      EXPECT_EQ(result.status, 0) << result.err;
      for (const std::string& line : result.ErrLines())
        EXPECT_NE(line.find("in use by another program; waiting"), std::string::npos) << line;
    }
  }
  const Stored stored = ReadStored(path_);
  EXPECT_EQ(IntegrityCheck(path_), "ok");
  const std::vector<std::string> names = AlignedHistory(stored);
  const std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(names.size(), 20u);
  EXPECT_EQ(distinct.size(), names.size()) << stored.at("MRUName");
  int fromRoundBefore = 0;
  for (int h = 0; h < Hosts; ++h) {
    const std::string own = "h" + std::to_string(h);
    EXPECT_TRUE(distinct.count(own)) << own;
    EXPECT_TRUE(distinct.count(own + "r" + std::to_string(Rounds - 1))) << own;
    fromRoundBefore += static_cast<int>(distinct.count(own + "r" + std::to_string(Rounds - 2)));
    for (int round = 0; round < Rounds; ++round) {
      const std::string key = "k" + own + "r" + std::to_string(round);
      EXPECT_TRUE(stored.count(key)) << key;
    }
  }
  EXPECT_EQ(fromRoundBefore, 4);
}

// The other program lets go while the host waits: the host reads everything
// and says only that it waited.
TEST_F(SharedSettings, TheHostWaitsForALockReleasedWhileItStarts) {
  const Stored before = Seed();
  HeldLock lock(path_);
  LiveHost host({"-i", "--settings", settings_}, scratch_.Path());
  ASSERT_TRUE(host.Send("load\nstart\n"));
  ASSERT_TRUE(host.WaitForError("in use by another program; waiting for it (at most 5 s)"));
  lock.Release();
  ASSERT_TRUE(host.Send(Recording({"b"}).substr(std::string("load\nstart\n").size())));
  HostResult run = host.Finish();
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
  const Stored after = ReadStored(path_);
  std::vector<std::string> expected = SeededHistory;
  expected.push_back("b");
  EXPECT_EQ(AlignedHistory(after), expected);
  EXPECT_EQ(after.at("Seed"), before.at("Seed"));
}

// Locked past every wait of the session: nothing stored is touched, the
// session says what it kept for the next start, the entries by name and the
// other keys by key, and the exit status says so.
TEST_F(SharedSettings, ALockHeldThroughTheWholeSessionCostsNoStoredKey) {
  const Stored before = Seed();
  for (const char* how : {"-", "-i"}) {
    SCOPED_TRACE(how);
    HostResult run;
    {
      HeldLock lock(path_);
      run = RunHost({"--settings", settings_, how}, Recording({"b"}, "New"), scratch_.Path(),
                    {"ZEQ_SETTINGS_WAIT_MS=50"});
    }
    ExpectUnsaved(run, path_, Unsaved::Kept);
    EXPECT_TRUE(EndsWith(run.err, "/ROQImpactCombo.kept: b, the key New\n")) << run.err;
    EXPECT_TRUE(StartsWith(run.err, "zeq-host: warning: cannot read the preferences " + path_ +
                                        ": database is locked (waited 50 ms)"))
        << run.err;
    EXPECT_EQ(ReadStored(path_), before);
  }
  // The next start writes what was kept before anything else, and the kept
  // file goes.
  const std::string kept = settings_ + "/ROQImpactCombo.kept";
  ASSERT_TRUE(Exists(kept));
  const HostResult next = RunHost({"--settings", settings_, "-"}, "", scratch_.Path());
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_FALSE(Exists(kept));
  std::vector<std::string> expected = SeededHistory;
  expected.push_back("b");
  const Stored after = ReadStored(path_);
  EXPECT_EQ(AlignedHistory(after), expected);
  EXPECT_EQ(after.count("New") ? after.at("New") : "(none)", "New");
  EXPECT_EQ(after.at("Seed"), before.at("Seed"));
}

// Unreadable at the start, readable later: what the session changed is
// merged into what is stored, the history included.
TEST_F(SharedSettings, ALockHeldAtTheStartOnlyDelaysTheSessionsChanges) {
  const Stored before = Seed();
  HeldLock lock(path_);
  LiveHost host({"-i", "--settings", settings_}, scratch_.Path(), {"ZEQ_SETTINGS_WAIT_MS=50"});
  ASSERT_TRUE(host.Send("load\nstart\n"));
  ASSERT_TRUE(host.WaitForError("starts empty"));
  lock.Release();
  ASSERT_TRUE(host.Send(Recording({"b"}, "New").substr(std::string("load\nstart\n").size())));
  HostResult run = host.Finish();
  EXPECT_EQ(run.status, 0) << run.err;
  const Stored after = ReadStored(path_);
  std::vector<std::string> expected = SeededHistory;
  expected.push_back("b");
  EXPECT_EQ(AlignedHistory(after), expected);
  EXPECT_EQ(after.at("Seed"), before.at("Seed"));
  EXPECT_EQ(after.at("New"), "New");
}

// Locked while the impact command saves: the change waits for the next save
// and is then made against what is stored.
TEST_F(SharedSettings, ALockDuringASaveKeepsTheChangeForTheNextSave) {
  Seed();
  LiveHost host({"-i", "--settings", settings_}, scratch_.Path(), {"ZEQ_SETTINGS_WAIT_MS=50"});
  std::string journal = Recording({"b"});
  journal.erase(journal.rfind("impact\n"));
  ASSERT_TRUE(host.Send(journal + "prefs show\n"));
  std::string line;
  while (host.ReadLine(line) && !StartsWith(line, "Seed = "))
    ;
  ASSERT_TRUE(StartsWith(line, "Seed = ")) << line;
  HeldLock lock(path_);
  ASSERT_TRUE(host.Send("impact\n"));
  ASSERT_TRUE(host.WaitForError("cannot save the preferences"));
  // Another host records meanwhile, once the lock is gone, while this one is
  // stopped between two of its tries (the lock file taken here).
  const int between = open((path_ + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(between, 0);
  ASSERT_EQ(flock(between, LOCK_EX), 0);
  host.Stop();
  close(between);
  lock.Release();
  HostResult other = RunHost({"--settings", settings_, "-"}, Recording({"c"}), scratch_.Path());
  EXPECT_EQ(other.status, 0) << other.err;
  host.Continue();
  HostResult run = host.Finish();
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> expected = SeededHistory;
  expected.push_back("c");
  expected.push_back("b");
  EXPECT_EQ(AlignedHistory(ReadStored(path_)), expected);
}

TEST_F(SharedSettings, SavesThatCannotSucceedAreReportedAndLoseNothingStored) {
  struct Case {
    const char* what;
    mode_t folder;
    mode_t file;
    bool hostsFolder; // the folder the host's user's (a folder of another user is not used)
    Unsaved how;      // the kept file can be written beside a read-only file
  } cases[] = {
      {"a read-only folder", 0555, 0644, false, Unsaved::Listed},
      {"a read-only file", 0755, 0444, true, Unsaved::Kept},
  };
  const std::string unreachable = CannotRunAsAnotherUser();
  if (!unreachable.empty())
    GTEST_SKIP() << "another user cannot run zeq-host here: " << unreachable;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Stored before = Seed();
    chmod(path_.c_str(), c.file);
    chmod((path_ + ".lock").c_str(), c.file);
    chmod(settings_.c_str(), c.folder);
    if (c.hostsFolder && geteuid() == 0) {
      ASSERT_EQ(chown(settings_.c_str(), 65534, 65534), 0);
    }
    HostResult run = RunAsAnotherUser({"--settings", settings_, "-"}, Recording({"b"}, "New"));
    ASSERT_EQ(chown(settings_.c_str(), geteuid(), getegid()), 0);
    chmod(settings_.c_str(), 0755);
    chmod(path_.c_str(), 0644);
    ExpectUnsaved(run, path_, c.how);
    unlink((settings_ + "/ROQImpactCombo.kept").c_str());
    EXPECT_EQ(ReadStored(path_), before);
  }
  // Nothing saved there yet: the reason given is the folder's, not a lock
  // file that is missing.
  const std::string empty = scratch_ / "read-only";
  ASSERT_EQ(mkdir(empty.c_str(), 0555), 0);
  HostResult run = RunAsAnotherUser({"--settings", empty, "-"}, Recording({"b"}));
  ExpectUnsaved(run, empty + "/" + RepositoryFile, Unsaved::Listed);
  EXPECT_NE(run.err.find(".lock: Permission denied; not saved: "), std::string::npos) << run.err;
}

/// What another user reaches of a settings folder, held as it would hold it
/// against the owner's saves (the lock file's lock, a read transaction on
/// the database) until this is destroyed.
class OtherUsersHold {
public:
  OtherUsersHold(const std::string& folder, const std::string& path) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0)
      throw std::runtime_error("pipe failed");
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(release[1]);
      std::string held;
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
        _exit(125);
      const int lock = open((path + ".lock").c_str(), O_RDONLY);
      if (lock >= 0 && flock(lock, LOCK_SH) == 0)
        held += "the lock file's lock; ";
      sqlite3* db = nullptr;
      sqlite3_stmt* reading = nullptr;
      if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
          sqlite3_prepare_v2(db, "SELECT text FROM preference", -1, &reading, nullptr) ==
              SQLITE_OK &&
          sqlite3_step(reading) == SQLITE_ROW)
        held += "a read of the history; ";
      if (open(folder.c_str(), O_RDONLY | O_DIRECTORY) >= 0)
        held += "the folder's list of files; ";
      const bool told = write(ready[1], held.data(), held.size()) == ssize_t(held.size());
      close(ready[1]);
      char none;
      while (read(release[0], &none, 1) < 0 && errno == EINTR)
        ;
      _exit(told ? 0 : 1);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char buffer[256];
    ssize_t got;
    while ((got = read(ready[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
      held_.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    close(ready[0]);
  }
  ~OtherUsersHold() {
    close(release_);
    int status = 0;
    waitpid(child_, &status, 0);
  }
  OtherUsersHold(const OtherUsersHold&) = delete;
  OtherUsersHold& operator=(const OtherUsersHold&) = delete;

  /// What that user got hold of, each followed by "; ".
  const std::string& Held() const { return held_; }

private:
  pid_t child_ = -1;
  int release_ = -1;
  std::string held_;
};

// The settings are the owner's alone: another user on the machine can
// neither read the history nor hold a lock against the owner's saves. A
// folder an older host left open to everyone is closed, and that is said once.
TEST_F(SharedSettings, AnotherUserCanNeitherReadNorHoldTheOwnersPreferences) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root can run a process as a second user";
  Seed();
  const std::string lock = path_ + ".lock";
  for (const std::string& path : {path_, lock})
    chmod(path.c_str(), 0644);
  chmod(settings_.c_str(), 0755);
  HostResult closing = RunHost({"--settings", settings_, "-"}, Recording({"b"}), scratch_.Path());
  EXPECT_EQ(closing.status, 0);
  EXPECT_EQ(closing.ErrLines(),
            std::vector<std::string>{"zeq-host: warning: the settings folder " + settings_ +
                                     " was open to other users (mode 0755); it is now 0700,"
                                     " as it holds your preferences"});
  const std::pair<std::string, mode_t> modes[] = {{settings_, 0700}, {path_, 0600}, {lock, 0600}};
  for (const auto& expected : modes) {
    struct stat info;
    ASSERT_EQ(stat(expected.first.c_str(), &info), 0) << expected.first;
    EXPECT_EQ(info.st_mode & 07777, expected.second) << expected.first;
  }
  {
    OtherUsersHold other(settings_, path_);
    EXPECT_EQ(other.Held(), "");
    HostResult run = RunHost({"--settings", settings_, "-"}, Recording({"c"}), scratch_.Path(),
                             {"ZEQ_SETTINGS_WAIT_MS=50"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
  }
  std::vector<std::string> expected = SeededHistory;
  expected.push_back("b");
  expected.push_back("c");
  EXPECT_EQ(AlignedHistory(ReadStored(path_)), expected);
}

// A file system of its own, in a mount namespace of its own, filled up.
bool OnAFullDisk(const std::string& folder) {
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
    return false;
  std::ofstream filler(folder + "/filler", std::ios::binary);
  const std::string block(4096, 'f');
  while (filler.write(block.data(), block.size()))
    ;
  return true;
}

TEST_F(SharedSettings, AFullDiskIsReportedAsAFailedSave) {
  ASSERT_EQ(mkdir(settings_.c_str(), 0755), 0);
  const pid_t probe = fork();
  if (probe == 0)
    _exit(OnAFullDisk(settings_) ? 0 : 1);
  int status = 0;
  waitpid(probe, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    GTEST_SKIP() << "this machine does not let the test mount a small tmpfs of its own";
  HostResult run = RunHostPrepared({"--settings", settings_, "-"}, Recording({"b"}, "New"),
                                   scratch_.Path(), {}, [&] { return OnAFullDisk(settings_); });
  ExpectUnsaved(run, path_, Unsaved::EitherOr);
}

// Hosts starting at once on a damaged file: one of them moves it aside, and
// no valid database one of them made is ever taken for damage.
TEST_F(SharedSettings, ManyHostsStartingOnADamagedFileMoveOnlyItAside) {
  constexpr int Hosts = 16;
  constexpr int Tries = 4;
  for (int attempt = 0; attempt < Tries; ++attempt) {
    SCOPED_TRACE("try " + std::to_string(attempt));
    const std::string folder = scratch_ / ("damaged" + std::to_string(attempt));
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string garbage = "these are not preferences " + std::to_string(attempt) + "\n";
    WriteFile(folder + "/" + RepositoryFile, garbage);
    std::vector<HostResult> results(Hosts);
    std::vector<std::thread> hosts;
    for (int h = 0; h < Hosts; ++h)
      hosts.emplace_back([&, h] {
        results[h] = RunHost({"--settings", folder, "-"},
                             "prefs set K" + std::to_string(h) + " v\n", scratch_.Path());
      });
    for (std::thread& host : hosts)
      host.join();
    int warned = 0;
    for (const HostResult& result : results) {
      EXPECT_EQ(result.status, 0) << result.err;
      warned += result.err.find("moved aside") != std::string::npos;
    }
    EXPECT_EQ(warned, 1);
    const FolderSnapshot files = Snapshot(folder);
    std::vector<std::string> names;
    for (const auto& entry : files)
      names.push_back(entry.first);
    EXPECT_EQ(names,
              (std::vector<std::string>{RepositoryFile, std::string(RepositoryFile) + ".damaged",
                                        std::string(RepositoryFile) + ".lock"}));
    EXPECT_EQ(ReadFile(folder + "/" + RepositoryFile + ".damaged"), garbage);
    const Stored stored = ReadStored(folder + "/" + RepositoryFile);
    for (int h = 0; h < Hosts; ++h)
      EXPECT_TRUE(stored.count("K" + std::to_string(h))) << h;
  }
}

} // namespace
