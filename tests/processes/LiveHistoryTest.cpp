// SPDX-License-Identifier: Apache-2.0
// Running hosts on one settings folder see each other's history as it is
// recorded: a shell at a terminal and a desktop replay waiting while another
// host records, clears that reach the others, eight hosts recording in turn,
// changes not yet saved merged with another's, and files damaged, replaced
// or removed while hosts watch.
#include "ChildHold.h"
#include "HostProcess.h"
#include "ProgramCopy.h"
#include "ScratchFolder.h"
#include "StoredPreferences.h"
#include "TextChecks.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zeq_edges;

namespace {

const std::string Start = "load\nstart\nwindow open doc\n";

// Records the component `name` (its own ID and name, of type Part).
std::string Record(const std::string& name) {
  return "component " + name + " name=" + name + " type=Part\nselect doc " + name + "\nimpact\n";
}

/// A zeq-host shell fed through a pipe, on the settings folder.
class Host {
public:
  Host(const std::string& settings, const std::string& folder, const Environment& extra = {})
      : host_({"-i", "--settings", settings}, folder, extra) {}

  /// Sends `lines` and reads up to the report of the impact command they end with.
  void Recorded(const std::string& lines) {
    ASSERT_TRUE(host_.Send(lines));
    std::string line;
    while (host_.ReadLine(line))
      if (StartsWith(line, "impact: "))
        return;
    FAIL() << "no impact report: " << host_.Finish().err;
  }
  /// The texts of the combo's lines once it holds `text` (waited for, with
  /// `options` to the wait); empty when no combo came.
  std::vector<std::string> WaitLine(const std::string& text, const std::string& options = "") {
    EXPECT_TRUE(host_.Send("wait line " + JournalQuote(text) + (options.empty() ? "" : " ") +
                           options + "\ncombo\n"));
    std::string line;
    if (!host_.ReadLine(line) || !StartsWith(line, "combo: ")) {
      ADD_FAILURE() << "no combo after waiting for " << text << ": " << line;
      return {};
    }
    const int count = std::stoi(line.substr(7));
    std::vector<std::string> texts;
    for (int i = 0; i < count && host_.ReadLine(line); ++i) {
      const std::size_t open = line.find('"');
      // The names recorded here hold no quote or backslash to escape.
      texts.push_back(line.substr(open + 1, line.find('"', open + 1) - open - 1));
    }
    return texts;
  }
  bool Send(const std::string& lines) { return host_.Send(lines); }
  bool WaitForError(const std::string& text) { return host_.WaitForError(text); }
  void Stop() { host_.Stop(); }
  void Continue() { host_.Continue(); }
  pid_t Pid() const { return host_.Pid(); }
  HostResult Finish() { return host_.Finish(); }

  static std::string JournalQuote(const std::string& text) { return "\"" + text + "\""; }

private:
  LiveHost host_;
};

bool Holds(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::vector<std::string> StoredNames(const std::string& file) {
  const auto stored = ReadStored(file);
  auto names = stored.find("MRUName");
  return names == stored.end() || names->second.empty() ? std::vector<std::string>()
                                                        : Split(names->second, '/');
}

/// How often the threads of process `pid` have gone to sleep so far.
long long VoluntarySwitches(pid_t pid) {
  long long count = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    const std::string status = ReadFile(task.path().string() + "/status");
    const std::string field = "\nvoluntary_ctxt_switches:";
    const std::size_t at = status.find(field);
    if (at != std::string::npos)
      count += std::stoll(status.substr(at + field.size()));
  }
  return count;
}

/// A user all of whose notification instances a process of theirs holds,
/// or, with `watched` (files the user may read), all of whose watches, on
/// those files from as many instances as it takes, a few instances left;
/// until this is destroyed.
class NotificationsTaken {
public:
  explicit NotificationsTaken(uid_t user, const std::vector<std::string>& watched = {})
      : hold_([&] { return Take(user, watched); }) {}

  /// Whether the user has none left.
  bool Taken() const { return hold_.Held(); }

private:
  // In the child, as the user.
  static bool Take(uid_t user, const std::vector<std::string>& watched) {
    // Room for more descriptors than the user may have instances (root
    // may raise its own limit), so that what runs out is the instances.
    const long most = std::stol(ReadFile("/proc/sys/fs/inotify/max_user_instances"));
    rlimit room = {};
    getrlimit(RLIMIT_NOFILE, &room);
    if (room.rlim_cur < static_cast<rlim_t>(most) + 64)
      room.rlim_cur = room.rlim_max = std::max(room.rlim_max, static_cast<rlim_t>(most) + 64);
    if (setrlimit(RLIMIT_NOFILE, &room) != 0)
      return false;
    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)
      return false;
    if (watched.empty()) {
      long count = 0;
      while (inotify_init1(IN_CLOEXEC) >= 0)
        ++count;
      return errno == EMFILE && count == most;
    }
    // One watch per instance and file: the files are fewer than the
    // watches a user may have.
    for (long instances = 0; instances < most - 4; ++instances) {
      const int fd = inotify_init1(IN_CLOEXEC);
      if (fd < 0)
        return false;
      for (const std::string& file : watched)
        if (inotify_add_watch(fd, file.c_str(), IN_ATTRIB) < 0)
          return errno == ENOSPC;
    }
    return false;
  }

  ChildHold hold_;
};

class LiveHistory : public ::testing::Test {
protected:
  ScratchFolder scratch_;
  const std::string settings_ = scratch_ / "settings";
  const std::string file_ = settings_ + "/" + RepositoryFile;

  HostResult Run(const std::string& journal) {
    return RunHost({"--settings", settings_, "-"}, journal, scratch_.Path());
  }
  void PolledWhenOutOfNotifications(uid_t user, bool watches, const std::string& why);
};

} // namespace

TEST_F(LiveHistory, AShellAtATerminalAndADesktopReplaySeeWhatAnotherHostRecords) {
#ifndef ZEQ_DESKTOP_PROGRAM
  GTEST_SKIP() << "built without zeq-desktop";
#else
  TerminalHost shell({"-i", "--settings", settings_}, scratch_.Path(), {});
  for (const char* line : {"load\r", "start\r", "window open doc\r"})
    ASSERT_TRUE(shell.Type(line)) << shell.Screen();
  ASSERT_TRUE(shell.TypeUntil("com", "com")) << shell.Screen(); // typed, not yet entered

  const std::string journal = scratch_ / "desktop.journal";
  WriteFile(journal, Start + Record("Desk") + "wait line Rec\ncombo\n");
  LiveHost desktop({"--settings", settings_, "--journal", journal}, scratch_.Path(),
                   {"QT_QPA_PLATFORM=offscreen"}, ZEQ_DESKTOP_PROGRAM);
  // The recorder waits for the desktop's entry, so the desktop is running
  // (and on to its own wait) when the recorder records.
  const HostResult recorder = Run(Start + "wait line Desk\n" + Record("Rec"));
  EXPECT_EQ(recorder.status, 0) << recorder.err;

  const HostResult replayed = desktop.Finish();
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_NE(replayed.out.find("combo: 3 lines\n* 0 \"Desk\"\n  1 \"Rec\" icon=\"Part\"\n"
                              "  2 \"Desk\" icon=\"Part\"\n"),
            std::string::npos)
      << replayed.out;

  // The shell's status line came again above the prompt, and the line being
  // typed is still there to finish.
  ASSERT_TRUE(shell.TypeUntil("", "(line 0 of 3)")) << shell.Screen();
  ASSERT_TRUE(shell.TypeUntil("", "zeq> com")) << shell.Screen();
  ASSERT_TRUE(shell.Type("bo\r")) << shell.Screen();
  const std::string screen = shell.Screen();
  EXPECT_NE(screen.find("combo: 3 lines"), std::string::npos) << screen;
  EXPECT_NE(screen.find("1 \"Rec\" icon=\"Part\""), std::string::npos) << screen;
  EXPECT_EQ(shell.Finish("quit\r"), 0) << shell.Screen();
#endif
}

TEST_F(LiveHistory, AClearInOneHostEmptiesTheHistoryOfTheOthers) {
  ASSERT_EQ(Run(Start + Record("Old")).status, 0);
  Host watching(settings_, scratch_.Path());
  ASSERT_TRUE(watching.Send(Start));
  ASSERT_TRUE(Holds(watching.WaitLine("Old"), "Old"));

  const HostResult clearing =
      Run("env set ROQNav_IG_ClearHistory\n" + Start + "pick 0\n" + Record("New"));
  ASSERT_EQ(clearing.status, 0) << clearing.err;
  const std::vector<std::string> texts = watching.WaitLine("New");
  EXPECT_TRUE(Holds(texts, "New"));
  EXPECT_FALSE(Holds(texts, "Old")) << "the clear came in with the new entry";
  EXPECT_EQ(watching.Finish().status, 0);
  EXPECT_EQ(StoredNames(file_), std::vector<std::string>{"New"});
}

TEST_F(LiveHistory, EightHostsRecordingInTurnEachSeeEveryEntryAndNoneIsLost) {
  constexpr int Hosts = 8;
  std::vector<std::unique_ptr<Host>> hosts;
  for (int i = 0; i < Hosts; ++i) {
    hosts.push_back(std::make_unique<Host>(settings_, scratch_.Path()));
    ASSERT_TRUE(hosts.back()->Send(Start));
  }
  int seen = 0; // entries each host saw come in from another
  for (int i = 0; i < Hosts; ++i) {
    const std::string entry = "e" + std::to_string(i);
    hosts[i]->Recorded(Record(entry));
    for (int j = 0; j < Hosts; ++j) {
      if (j == i)
        continue;
      const std::vector<std::string> texts = hosts[j]->WaitLine(entry);
      // The summary line, then every entry recorded so far, most recent first.
      ASSERT_EQ(texts.size(), static_cast<std::size_t>(i + 2)) << "host " << j;
      for (int k = 0; k <= i; ++k)
        EXPECT_EQ(texts[static_cast<std::size_t>(i - k + 1)], "e" + std::to_string(k));
      ++seen;
    }
  }
  EXPECT_EQ(seen, Hosts * (Hosts - 1));
  for (auto& host : hosts)
    EXPECT_EQ(host->Finish().status, 0);
  std::vector<std::string> expected;
  for (int i = 0; i < Hosts; ++i)
    expected.push_back("e" + std::to_string(i));
  EXPECT_EQ(StoredNames(file_), expected);
}

TEST_F(LiveHistory, ChangesNotYetSavedAreMergedWithAnothersAndBothAreSaved) {
  ASSERT_EQ(Run(Start + Record("Before")).status, 0);
  Host unsaved(settings_, scratch_.Path(), {"ZEQ_SETTINGS_WAIT_MS=0"});
  ASSERT_TRUE(unsaved.Send(Start));
  ASSERT_TRUE(Holds(unsaved.WaitLine("Before"), "Before"));
  {
    // Another program holds the database while this host records: its entry
    // stays unsaved. It is stopped between two of its tries (the lock file
    // taken here) so that it cannot write the entry before the other's commit.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    unsaved.Recorded(Record("Mine"));
    EXPECT_TRUE(unsaved.WaitForError("cannot save the preferences"));
    const int between = open((file_ + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(between, 0);
    ASSERT_EQ(flock(between, LOCK_EX), 0);
    unsaved.Stop();
    close(between);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  EXPECT_EQ(StoredNames(file_), std::vector<std::string>{"Before"});
  ASSERT_EQ(Run(Start + Record("Theirs")).status, 0);
  unsaved.Continue();

  const std::vector<std::string> texts = unsaved.WaitLine("Theirs");
  EXPECT_EQ(texts, (std::vector<std::string>{"Mine", "Mine", "Theirs", "Before"}))
      << "this host's entry stays the most recent until it is saved";
  const HostResult ended = unsaved.Finish();
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(StoredNames(file_), (std::vector<std::string>{"Before", "Theirs", "Mine"}));
}

// A change that waited in vain for a lock another program held is written
// once the lock is free, with no further command, and the other hosts see
// it come: whether the holder touches the lock file as it lets go (as a
// host does) or tells nothing.
TEST_F(LiveHistory, AChangeALockHeldBackIsWrittenOnceTheLockIsFree) {
  for (const bool touched : {false, true}) {
    SCOPED_TRACE(touched ? "the holder touches the lock file" : "the holder tells nothing");
    const std::string settings = scratch_ / (touched ? "touched" : "silent");
    const std::string file = settings + "/" + RepositoryFile;
    ASSERT_EQ(
        RunHost({"--settings", settings, "-"}, Start + Record("Before"), scratch_.Path()).status,
        0);
    TerminalHost shell({"-i", "--settings", settings}, scratch_.Path(), {"ZEQ_SETTINGS_WAIT_MS=0"});
    for (const char* line : {"load\r", "start\r", "window open doc\r"})
      ASSERT_TRUE(shell.Type(line)) << shell.Screen();
    Host watching(settings, scratch_.Path());
    ASSERT_TRUE(watching.Send(Start));
    ASSERT_TRUE(Holds(watching.WaitLine("Before"), "Before"));
    const int held = open((file + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    for (const char* line : {"component Held name=Held type=Part\r", "select doc Held\r"})
      ASSERT_TRUE(shell.Type(line)) << shell.Screen();
    ASSERT_TRUE(shell.TypeUntil("impact\r", "cannot save the preferences")) << shell.Screen();
    EXPECT_EQ(StoredNames(file), std::vector<std::string>{"Before"});

    if (touched) {
      ASSERT_EQ(futimens(held, nullptr), 0);
    }
    close(held);
    EXPECT_TRUE(Holds(watching.WaitLine("Held"), "Held"));
    EXPECT_EQ(StoredNames(file), (std::vector<std::string>{"Before", "Held"}));
    EXPECT_EQ(watching.Finish().status, 0);
    EXPECT_EQ(shell.Finish("quit\r"), 0) << shell.Screen();
  }
}

// A shell fed through a pipe whose writer then stays silent still writes
// what a held lock kept back once the lock is free, a key beside the entry
// with it: its wait for the next line wakes for the store too.
TEST_F(LiveHistory, APipedShellWritesWhatALockHeldBackWhileItsInputIsSilent) {
  for (const bool touched : {false, true}) {
    SCOPED_TRACE(touched ? "the holder touches the lock file" : "the holder tells nothing");
    const std::string settings = scratch_ / (touched ? "piped-touched" : "piped-silent");
    const std::string file = settings + "/" + RepositoryFile;
    ASSERT_EQ(
        RunHost({"--settings", settings, "-"}, Start + Record("Before"), scratch_.Path()).status,
        0);
    Host piped(settings, scratch_.Path(), {"ZEQ_SETTINGS_WAIT_MS=0"});
    ASSERT_TRUE(piped.Send(Start));
    ASSERT_TRUE(Holds(piped.WaitLine("Before"), "Before"));
    Host watching(settings, scratch_.Path());
    ASSERT_TRUE(watching.Send(Start));
    ASSERT_TRUE(Holds(watching.WaitLine("Before"), "Before"));
    const int held = open((file + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_TRUE(piped.Send(Record("Held") + "prefs set New beside\n"));
    ASSERT_TRUE(piped.WaitForError("cannot save the preferences"));
    EXPECT_EQ(StoredNames(file), std::vector<std::string>{"Before"});

    if (touched) {
      ASSERT_EQ(futimens(held, nullptr), 0);
    }
    close(held);
    EXPECT_TRUE(Holds(watching.WaitLine("Held"), "Held"));
    EXPECT_EQ(StoredNames(file), (std::vector<std::string>{"Before", "Held"}));
    EXPECT_EQ(watching.Finish().status, 0);
    const HostResult ended = piped.Finish();
    EXPECT_EQ(ended.status, 0) << ended.err;
    const auto stored = ReadStored(file);
    EXPECT_EQ(stored.count("New") ? stored.at("New") : "(none)", "beside");
  }
}

// What a held lock kept back is on disk at once: a host killed then loses
// none of it, and the next start writes it first; an entry recorded again,
// which only moves to the front, a clear of the history and a key beside
// the history as much as a new entry.
TEST_F(LiveHistory, WhatALockKeptBackSurvivesAKillAndTheNextStartWritesIt) {
  const std::vector<std::string> recordHeld = {"component Held name=Held type=Part\r",
                                               "select doc Held\r", "impact\r"};
  std::vector<std::string> clearThenHeld = {"pick 0\r"};
  clearThenHeld.insert(clearThenHeld.end(), recordHeld.begin(), recordHeld.end());
  struct Case {
    const char* name;
    std::vector<std::string> seeded; // oldest first
    std::vector<std::string> held;   // typed while the lock is held
    std::size_t refused;             // the line whose save is refused first
    std::vector<std::string> written;
    const char* key = nullptr; // the key New as written, when the case writes it
  };
  const std::vector<std::string> keyThenHeld = {"prefs set New \"kept value\"\r",
                                                "prefs set New \"written\"\r", recordHeld[0],
                                                recordHeld[1], recordHeld[2]};
  const Case cases[] = {
      {"a new entry", {"Before"}, recordHeld, 2, {"Before", "Held"}},
      {"an entry recorded again", {"Held", "Before"}, recordHeld, 2, {"Before", "Held"}},
      {"a clear", {"Before"}, {"pick 0\r"}, 0, {}},
      {"a clear then a new entry", {"Before"}, clearThenHeld, 0, {"Held"}},
      {"a key", {"Before"}, {"prefs set New \"kept value\"\r"}, 0, {"Before"}, "kept value"},
      {"a key written twice and an entry",
       {"Before"},
       keyThenHeld,
       0,
       {"Before", "Held"},
       "written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string settings = scratch_ / c.name;
    const std::string file = settings + "/" + RepositoryFile;
    const std::string kept = settings + "/ROQImpactCombo.kept";
    std::string seed = Start;
    for (const std::string& name : c.seeded)
      seed += Record(name);
    ASSERT_EQ(RunHost({"--settings", settings, "-"}, seed, scratch_.Path()).status, 0);
    const std::vector<std::string>& held = c.held;
    // The combo then starts with the line that clears the history.
    const bool clears = held.front() == "pick 0\r";
    {
      TerminalHost shell({"-i", "--settings", settings}, scratch_.Path(),
                         {"ZEQ_SETTINGS_WAIT_MS=0"});
      if (clears) {
        ASSERT_TRUE(shell.Type("env set ROQNav_IG_ClearHistory\r")) << shell.Screen();
      }
      for (const char* line : {"load\r", "start\r", "window open doc\r"})
        ASSERT_TRUE(shell.Type(line)) << shell.Screen();
      const int lock = open((file + ".lock").c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(lock, 0);
      ASSERT_EQ(flock(lock, LOCK_EX), 0);
      // The first save the store refuses tells so; the lines after it wait.
      for (std::size_t i = 0; i < held.size(); ++i)
        ASSERT_TRUE(i == c.refused ? shell.TypeUntil(held[i], "cannot save the preferences")
                                   : shell.Type(held[i]))
            << shell.Screen();
      ASSERT_TRUE(shell.Type("")) << shell.Screen(); // the prompt: the command is over
      shell.KillAfter("", 0);
      close(lock);
    }
    EXPECT_TRUE(Exists(kept));
    EXPECT_EQ(StoredNames(file), c.seeded);
    const HostResult next = RunHost({"--settings", settings, "-"}, "", scratch_.Path());
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(StoredNames(file), c.written);
    if (c.key) {
      const auto stored = ReadStored(file);
      EXPECT_EQ(stored.count("New") ? stored.at("New") : "(none)", c.key);
    }
    EXPECT_FALSE(Exists(kept));
  }
}

// Another program holding a write transaction on the store: each look the
// watcher makes tries once and goes back to the wait, never sleeping in
// steps until the holder is done; the shell answers meanwhile, and what the
// holder commits is taken in at its commit.
TEST_F(LiveHistory, AWriteTransactionOfAnotherProgramIsWaitedOutWithoutBusyWaiting) {
  ASSERT_EQ(Run(Start + Record("Before")).status, 0);
  const std::string other = scratch_ / "other";
  ASSERT_EQ(RunHost({"--settings", other, "-"}, Start + Record("Before") + Record("Theirs"),
                    scratch_.Path())
                .status,
            0);
  Host watching(settings_, scratch_.Path());
  ASSERT_TRUE(watching.Send(Start));
  ASSERT_TRUE(Holds(watching.WaitLine("Before"), "Before"));

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  const std::string attach = "ATTACH '" + other + "/" + RepositoryFile + "' AS other";
  ASSERT_EQ(sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  // Written, so that the journal it makes has the watcher look, and held.
  ASSERT_EQ(sqlite3_exec(db,
                         "BEGIN EXCLUSIVE; INSERT OR REPLACE INTO main.preference "
                         "SELECT * FROM other.preference",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // A wait that ends on its own time while the holder holds, looking again
  // at each retry: one sleep per look, where sleeping in steps inside each
  // look made about a thousand.
  const long long before = VoluntarySwitches(watching.Pid());
  EXPECT_FALSE(Holds(watching.WaitLine("Never", "timeout=0.3"), "Never"));
  const long long slept = VoluntarySwitches(watching.Pid()) - before;
  EXPECT_LT(slept, 300) << "the watcher sleeps in steps while the store is held";
  RecordProperty("sleeps", std::to_string(slept));

  ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(watching.WaitLine("Theirs"),
            (std::vector<std::string>{"Ready for selection", "Theirs", "Before"}));
  const HostResult ended = watching.Finish();
  EXPECT_EQ(ended.ErrLines(),
            std::vector<std::string>{"error: no line \"Never\" in the combo after 0.3 s; it holds "
                                     "\"Ready for selection\", \"Before\""});
}

// A user out of notification instances, or of watches: the host says once
// that the folder is looked at in turns, and still takes in what another
// host saves. The user is one of the test's own, new to each run, so that no
// other test runs short, and no instance or watch an earlier run closed is
// still being torn down (which the kernel does some time after the close)
// and then handed back.
void LiveHistory::PolledWhenOutOfNotifications(uid_t User, bool watches, const std::string& why) {
  const char* const Setpriv = "/usr/bin/setpriv";
  if (geteuid() != 0)
    GTEST_SKIP() << "only root can run hosts as a user whose notifications are used up";
  if (access(Setpriv, X_OK) != 0)
    GTEST_SKIP() << "no " << Setpriv << " to run a kept-running host as another user";
  chmod(scratch_.Path().c_str(), 0755);
  ProgramCopy copy(scratch_ / "program");
  const std::string unreachable = copy.UnreachableBy(User, User);
  if (!unreachable.empty())
    GTEST_SKIP() << "uid " << User << " cannot run zeq-host here: " << unreachable;
  ASSERT_EQ(mkdir(settings_.c_str(), 0700), 0);
  ASSERT_EQ(chown(settings_.c_str(), User, User), 0);
  const auto asUser = [User] {
    return setgroups(0, nullptr) == 0 && setgid(User) == 0 && setuid(User) == 0;
  };
  const auto record = [&](const std::string& name) {
    return RunProgramPrepared(copy.Program(), {"--settings", settings_, "-"}, Start + Record(name),
                              scratch_.Path(), copy.Needs(), asUser);
  };
  std::vector<std::string> watched;
  if (watches) {
    // Enough files that a few instances hold every watch the user may have:
    // few, as the kernel's cost of a watch grows with the watches on its file.
    const long most = std::stol(ReadFile("/proc/sys/fs/inotify/max_user_watches"));
    const long instances =
        std::min(16L, std::stol(ReadFile("/proc/sys/fs/inotify/max_user_instances")) - 4);
    if (instances < 1)
      GTEST_SKIP() << "too few notification instances to use up the watches";
    const std::string files = scratch_ / "watched";
    ASSERT_EQ(mkdir(files.c_str(), 0755), 0);
    for (long i = 0; i <= most / instances; ++i) {
      watched.push_back(files + "/" + std::to_string(i));
      WriteFile(watched.back(), "");
    }
  }
  // Taken before any host of that user runs: what a host closes is given
  // back some time after its exit.
  NotificationsTaken taken(User, watched);
  if (!taken.Taken())
    GTEST_SKIP() << "the notifications of uid " << User << " could not be used up";
  ASSERT_EQ(record("Before").status, 0);
  const std::string id = std::to_string(User);
  LiveHost watching({"--reuid=" + id, "--regid=" + id, "--clear-groups", copy.Program(), "-i",
                     "--settings", settings_},
                    scratch_.Path(), copy.Needs(), Setpriv);
  ASSERT_TRUE(watching.Send(Start + "wait line Before\n"));
  const std::string told = "the settings folder " + settings_ +
                           " is not watched for other programs' changes: " + why +
                           "; it is looked at every 1 s instead";
  ASSERT_TRUE(watching.WaitForError(told));
  const HostResult recorded = record("Theirs");
  EXPECT_EQ(recorded.status, 0) << recorded.err;
  ASSERT_TRUE(watching.Send("wait line Theirs\ncombo\n"));
  std::string line;
  while (watching.ReadLine(line) && !StartsWith(line, "combo: ")) {
  }
  EXPECT_EQ(line, "combo: 3 lines");
  const HostResult ended = watching.Finish();
  EXPECT_EQ(ended.status, 0) << ended.err;
  std::size_t times = 0;
  for (const std::string& said : ended.ErrLines())
    times += said.find("is not watched") != std::string::npos ? 1 : 0;
  EXPECT_EQ(times, 1u) << ended.err;
}

TEST_F(LiveHistory, OutOfNotificationInstancesTheFolderIsPolledAndThatIsSaidOnce) {
  PolledWhenOutOfNotifications(200000 + static_cast<uid_t>(getpid() % 100000), false,
                               "no notifications can be had (Too many open files)");
}

TEST_F(LiveHistory, OutOfNotificationWatchesTheFolderIsPolledAndThatIsSaidOnce) {
  PolledWhenOutOfNotifications(300000 + static_cast<uid_t>(getpid() % 100000), true,
                               "cannot watch it (No space left on device)");
}

TEST_F(LiveHistory, AFileDamagedReplacedOrRemovedWhileHostsWatchComesInByTheStoresRules) {
  ASSERT_EQ(Run(Start + Record("First")).status, 0);
  Host watching(settings_, scratch_.Path());
  ASSERT_TRUE(watching.Send(Start));
  ASSERT_TRUE(Holds(watching.WaitLine("First"), "First"));

  // Damaged: the next host to hold the lock moves it aside and starts anew;
  // what the watching host takes in is the new file, which stays in place.
  WriteFile(file_ + ".new", "not a database at all");
  std::filesystem::rename(file_ + ".new", file_);
  ASSERT_EQ(Run(Start + Record("AfterDamage")).status, 0);
  std::vector<std::string> texts = watching.WaitLine("AfterDamage");
  EXPECT_FALSE(Holds(texts, "First")) << "the damaged file's history is gone";
  EXPECT_EQ(ReadFile(file_ + ".damaged"), "not a database at all");

  // Replaced by another valid database, made elsewhere.
  const std::string other = scratch_ / "other";
  ASSERT_EQ(
      RunHost({"--settings", other, "-"}, Start + Record("Elsewhere"), scratch_.Path()).status, 0);
  std::filesystem::copy_file(other + "/" + RepositoryFile, file_ + ".new");
  std::filesystem::rename(file_ + ".new", file_);
  texts = watching.WaitLine("Elsewhere");
  EXPECT_FALSE(Holds(texts, "AfterDamage"));

  // The folder removed, then made again by another host's save.
  std::filesystem::remove_all(settings_);
  ASSERT_EQ(Run(Start + Record("Again")).status, 0);
  texts = watching.WaitLine("Again");
  EXPECT_EQ(texts, (std::vector<std::string>{"Ready for selection", "Again"}));

  EXPECT_EQ(watching.Finish().status, 0);
  EXPECT_FALSE(Exists(file_ + ".damaged")) << "nothing valid was moved aside";
  EXPECT_EQ(StoredNames(file_), std::vector<std::string>{"Again"});
}
