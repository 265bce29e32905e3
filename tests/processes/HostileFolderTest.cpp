// SPDX-License-Identifier: Apache-2.0
// A settings folder others get at while hosts use it: files swapped under a
// running host, folders of another user, links planted for the lock and the
// store, and files another user opened before the folder was closed.
#include "ChildHold.h"
#include "HostProcess.h"
#include "ProgramCopy.h"
#include "ScratchFolder.h"
#include "StoredPreferences.h"
#include "TextChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zeq_edges;

namespace {

const std::string Start = "load\nstart\nwindow open doc\n";

std::string Record(const std::string& name) {
  return "component " + name + " name=" + name + " type=Part\nselect doc " + name + "\nimpact\n";
}

/// A shell on the settings folder, fed through a pipe, that waits for lines.
class Watching {
public:
  Watching(const std::string& settings, const std::string& folder)
      : host_({"-i", "--settings", settings}, folder) {}
  /// Whether the combo comes to hold `text`.
  bool Shows(const std::string& text) {
    if (!host_.Send("wait line \"" + text + "\"\ncombo\n"))
      return false;
    std::string line;
    if (!host_.ReadLine(line) || !StartsWith(line, "combo: "))
      return false;
    const int count = std::stoi(line.substr(7));
    bool found = false;
    for (int i = 0; i < count && host_.ReadLine(line); ++i)
      found = found || line.find('"' + text + '"') != std::string::npos;
    return found;
  }
  bool Send(const std::string& text) { return host_.Send(text); }
  /// Sends `lines` and reads up to the line that starts with `answer`.
  bool Answers(const std::string& lines, const std::string& answer) {
    if (!host_.Send(lines))
      return false;
    std::string line;
    while (host_.ReadLine(line))
      if (StartsWith(line, answer))
        return true;
    return false;
  }
  pid_t Pid() const { return host_.Pid(); }
  HostResult Finish() { return host_.Finish(); }

private:
  LiveHost host_;
};

/// The inodes the notification instances of process `pid` watch.
std::vector<unsigned long> WatchedInodes(pid_t pid) {
  std::vector<unsigned long> inodes;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds)) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error).string() != "anon_inode:inotify")
      continue;
    std::istringstream info(
        ReadFile("/proc/" + std::to_string(pid) + "/fdinfo/" + entry.path().filename().string()));
    // One line per watch: "inotify wd:1 ino:HEX sdev:...".
    std::string line;
    while (std::getline(info, line)) {
      const std::size_t at = line.find(" ino:");
      if (StartsWith(line, "inotify ") && at != std::string::npos)
        inodes.push_back(std::stoul(line.substr(at + 5), nullptr, 16));
    }
  }
  return inodes;
}

/// Copies `from` to `to` with plain system calls (it runs in a forked child).
bool CopyFile(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  char buffer[8192];
  ssize_t got = 0;
  bool done = in >= 0 && out >= 0;
  while (done && (got = read(in, buffer, sizeof buffer)) > 0)
    done = write(out, buffer, static_cast<std::size_t>(got)) == got;
  if (in >= 0)
    close(in);
  if (out >= 0)
    close(out);
  return done && got == 0;
}

/// A process renaming a copy of a good store, then a FIFO, onto the store's
/// name, round after round, until it is stopped.
class SwapLoop {
public:
  SwapLoop(const std::string& good, const std::string& file) {
    int stop[2];
    if (pipe(stop) != 0)
      return;
    child_ = fork();
    if (child_ == 0) {
      close(stop[1]);
      fcntl(stop[0], F_SETFL, O_NONBLOCK);
      char none;
      int rounds = 0;
      while (read(stop[0], &none, 1) < 0 && errno == EAGAIN) {
        const std::string copy = file + ".copy", fifo = file + ".fifo";
        unlink(fifo.c_str());
        if (!CopyFile(good, copy) || rename(copy.c_str(), file.c_str()) != 0 ||
            mkfifo(fifo.c_str(), 0600) != 0 || rename(fifo.c_str(), file.c_str()) != 0)
          _exit(1);
        ++rounds;
      }
      _exit(rounds > 0 ? 0 : 2);
    }
    close(stop[0]);
    stop_ = stop[1];
  }
  /// Stops the loop; its exit status.
  int Stop() {
    close(stop_);
    int status = -1;
    waitpid(child_, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

private:
  pid_t child_ = -1;
  int stop_ = -1;
};

bool IsLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

class HostileFolder : public ::testing::Test {
protected:
  HostResult Run(const std::string& journal) {
    return RunHost({"--settings", settings_, "-"}, journal, scratch_.Path());
  }

  ScratchFolder scratch_;
  const std::string settings_ = scratch_ / "settings";
  const std::string file_ = settings_ + "/" + RepositoryFile;
};

} // namespace

// A FIFO renamed onto the store again and again while a host watches and
// others load and save: none of them ever waits on it, and once a store is
// back the watcher takes in what is recorded.
TEST_F(HostileFolder, AFifoSwappedInForTheStoreNeverStopsAHost) {
  ASSERT_EQ(Run(Start + Record("First")).status, 0);
  const std::string good = scratch_ / "good.sqlite3";
  ASSERT_TRUE(CopyFile(file_, good));
  Watching watching(settings_, scratch_.Path());
  ASSERT_TRUE(watching.Send(Start));
  ASSERT_TRUE(watching.Shows("First"));

  SwapLoop loop(good, file_);
  for (int i = 0; i < 6; ++i) {
    const HostResult run = Run(Start + Record("During" + std::to_string(i)));
    EXPECT_TRUE(run.status == 0 || run.status == 3) << run.status << run.err;
  }
  EXPECT_EQ(loop.Stop(), 0);

  ASSERT_TRUE(CopyFile(good, file_ + ".copy"));
  ASSERT_EQ(rename((file_ + ".copy").c_str(), file_.c_str()), 0);
  ASSERT_EQ(Run(Start + Record("After")).status, 0);
  // The watcher was told of every rename and looked at FIFOs: still there.
  EXPECT_TRUE(watching.Shows("After"));
  const HostResult watched = watching.Finish();
  EXPECT_EQ(watched.status, 0) << watched.err;
}

// A folder another user made, open to all, with the lock file and the
// store planted as links to files of the user's (the store a good one of
// theirs, which a host would gladly write to), and a link where SQLite
// would make its journal: refused in one line, and nothing it points to is
// read, changed or made.
TEST_F(HostileFolder, AFolderOfAnotherUserIsRefusedAndItsLinksNeverFollowed) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root can make a folder of another user";
  const std::string victimLock = scratch_ / "victim-lock";
  const std::string victimStore = scratch_ / (std::string("victim/") + RepositoryFile);
  const std::string madeByLink = scratch_ / "made-by-link";
  WriteFile(victimLock, "lock");
  ASSERT_EQ(
      RunHost({"--settings", scratch_ / "victim", "-"}, Start + Record("Victim"), scratch_.Path())
          .status,
      0);
  const std::string victimBytes = ReadFile(victimStore);
  chmod(victimLock.c_str(), 0644);
  chmod(victimStore.c_str(), 0644);
  ASSERT_EQ(mkdir(settings_.c_str(), 0777), 0);
  ASSERT_EQ(chmod(settings_.c_str(), 0777), 0);
  ASSERT_EQ(chown(settings_.c_str(), 65534, 65534), 0);
  ASSERT_EQ(symlink(victimLock.c_str(), (file_ + ".lock").c_str()), 0);
  ASSERT_EQ(symlink(victimStore.c_str(), file_.c_str()), 0);
  ASSERT_EQ(symlink(madeByLink.c_str(), (file_ + "-journal").c_str()), 0);
  struct stat before, lockBefore;
  ASSERT_EQ(stat(victimStore.c_str(), &before), 0);
  ASSERT_EQ(stat(victimLock.c_str(), &lockBefore), 0);

  const HostResult run = Run(Start + Record("Mine"));
  EXPECT_NE(run.status, 0);
  const std::string refusal = "the settings folder " + settings_ +
                              " belongs to another user (uid 65534, mode 0777) and is not used";
  EXPECT_NE(run.err.find(refusal), std::string::npos) << run.err;
  for (const std::string& line : run.ErrLines())
    EXPECT_TRUE(line.find(refusal) != std::string::npos ||
                line.find("not saved") != std::string::npos)
        << line;
  EXPECT_EQ(ReadFile(victimLock), "lock");
  EXPECT_TRUE(ReadFile(victimStore) == victimBytes) << "the store a link points to was written";
  EXPECT_EQ(ReadStored(victimStore).at("MRUName"), "Victim");
  for (const auto& [path, was] :
       {std::make_pair(victimStore, before), std::make_pair(victimLock, lockBefore)}) {
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0) << path;
    EXPECT_EQ(after.st_mode & 07777, 0644u) << path;
    EXPECT_EQ(after.st_mtim.tv_sec, was.st_mtim.tv_sec) << path;
    EXPECT_EQ(after.st_mtim.tv_nsec, was.st_mtim.tv_nsec) << path;
  }
  EXPECT_TRUE(IsLink(file_)) << "the planted link is left where it was";
  EXPECT_FALSE(Exists(madeByLink));
}

// A folder the store refuses is not watched either: whatever its owner does
// there (files made and removed in a loop) costs the host nothing.
TEST_F(HostileFolder, ARefusedFolderIsNotWatched) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root can make a folder of another user";
  ASSERT_EQ(mkdir(settings_.c_str(), 0777), 0);
  ASSERT_EQ(chmod(settings_.c_str(), 0777), 0);
  ASSERT_EQ(chown(settings_.c_str(), 65534, 65534), 0);
  struct stat folder;
  ASSERT_EQ(stat(settings_.c_str(), &folder), 0);
  Watching watching(settings_, scratch_.Path());
  // The shell has looked at the store before it runs the line after Start.
  ASSERT_TRUE(watching.Answers(Start + "combo\n", "combo: "));
  const std::vector<unsigned long> watched = WatchedInodes(watching.Pid());
  EXPECT_EQ(std::count(watched.begin(), watched.end(), static_cast<unsigned long>(folder.st_ino)),
            0);
  const HostResult ended = watching.Finish();
  EXPECT_NE(ended.err.find("belongs to another user (uid 65534, mode 0777) and is not used"),
            std::string::npos)
      << ended.err;
}

namespace {

/// Another user who opened the lock file and the store while the folder
/// was open to them, holding the lock file's lock and a read lock on
/// SQLite's range of the store, until this is destroyed.
class HeldFromBefore {
public:
  explicit HeldFromBefore(const std::string& file) : hold_([&] { return Take(file); }) {}

  bool Held() const { return hold_.Held(); }

private:
  // In the child, as that user.
  static bool Take(const std::string& file) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
      return false;
    const int lock = open((file + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    const int store = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock range = {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0x40000000 + 2; // where SQLite's readers lock
    range.l_len = 510;
    return lock >= 0 && store >= 0 && flock(lock, LOCK_SH) == 0 &&
           fcntl(store, F_SETLK, &range) == 0;
  }

  ChildHold hold_;
};

} // namespace

// Files another user opened while the folder was open to them are left to
// them: the host closes the folder and puts new files, holding what the old
// ones held, in their place, so that what that user holds stops nothing.
TEST_F(HostileFolder, WhatAnotherUserHeldBeforeTheFolderWasClosedStopsNoSave) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root can run a process as a second user";
  chmod(scratch_.Path().c_str(), 0755);
  ASSERT_EQ(Run(Start + Record("First")).status, 0);
  chmod(settings_.c_str(), 0755);
  chmod(file_.c_str(), 0644);
  chmod((file_ + ".lock").c_str(), 0644);
  HeldFromBefore other(file_);
  ASSERT_TRUE(other.Held());

  const HostResult run = RunHost({"--settings", settings_, "-"}, Start + Record("Second"),
                                 scratch_.Path(), {"ZEQ_SETTINGS_WAIT_MS=50"});
  EXPECT_EQ(run.status, 0) << run.err;
  const HostResult again = RunHost({"--settings", settings_, "-"}, Start + Record("Third"),
                                   scratch_.Path(), {"ZEQ_SETTINGS_WAIT_MS=50"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  const auto stored = ReadStored(file_);
  ASSERT_EQ(stored.count("MRUName"), 1u);
  EXPECT_EQ(stored.at("MRUName"), "First/Second/Third");
  for (const std::string& path : {file_, file_ + ".lock"}) {
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << path;
  }
}

namespace {

/// A pipe whose write end is full: a process writing to it stops there
/// until the test reads it.
class FullPipe {
public:
  FullPipe() {
    if (pipe2(ends_, O_CLOEXEC) != 0)
      return;
    // Filled through an opening of its own, which alone does not block: the
    // write end the process gets does.
    const int filler = open(("/proc/self/fd/" + std::to_string(ends_[1])).c_str(),
                            O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const std::string page(4096, 'x');
    for (std::size_t size : {page.size(), std::size_t(1)}) {
      ssize_t put;
      while ((put = write(filler, page.data(), size)) > 0)
        filled_ += static_cast<std::size_t>(put);
    }
    full_ = filler >= 0 && errno == EAGAIN;
    if (filler >= 0)
      close(filler);
  }
  ~FullPipe() {
    for (int end : ends_)
      if (end >= 0)
        close(end);
  }
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;

  bool Full() const { return full_; }
  int WriteEnd() const { return ends_[1]; }
  /// What was written after it was filled, read until every writer is gone.
  std::string Drain() {
    close(ends_[1]);
    ends_[1] = -1;
    std::string all;
    char buffer[65536];
    ssize_t got;
    while ((got = read(ends_[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
      all.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    return all.substr(std::min(filled_, all.size()));
  }

private:
  int ends_[2] = {-1, -1};
  std::size_t filled_ = 0;
  bool full_ = false;
};

/// Waits until `folder` holds `name`, told by the folder's notifications;
/// false when a minute goes by without it.
bool Appears(const std::string& folder, const std::string& name) {
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
    return false;
  bool found = Exists(folder + "/" + name);
  char events[4096];
  pollfd ready = {watch, POLLIN, 0};
  while (!found && poll(&ready, 1, 60000) > 0 && read(watch, events, sizeof events) > 0)
    found = Exists(folder + "/" + name);
  close(watch);
  return found;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

} // namespace

// A host whose standard error nobody reads (a full pipe) stops at its first
// warning, here the damage it moves aside; the lock is let go before that is
// said, so the other hosts' saves go on.
TEST_F(HostileFolder, AHostStoppedOnAFullStandardErrorHoldsUpNoOtherHostsSave) {
  ASSERT_EQ(Run(Start + Record("First")).status, 0);
  WriteFile(file_ + ".new", "not a database at all");
  ASSERT_EQ(rename((file_ + ".new").c_str(), file_.c_str()), 0);
  FullPipe error;
  ASSERT_TRUE(error.Full());
  HostResult stopped;
  std::thread first([&] {
    stopped =
        RunHostPrepared({"--settings", settings_, "-"}, Start + Record("Stopped"), scratch_.Path(),
                        {}, [&] { return dup2(error.WriteEnd(), STDERR_FILENO) >= 0; });
  });
  // Moved aside: the host is at its warning now, or soon.
  const bool moved = Appears(settings_, std::string(RepositoryFile) + ".damaged");
  const HostResult second = Run(Start + Record("Second"));
  // Read before the first host goes on, which it does once its warning is read.
  std::vector<std::string> storedAfterSecond;
  try {
    storedAfterSecond = Split(ReadStored(file_)["MRUName"], '/');
  } catch (const std::exception& failure) {
    ADD_FAILURE() << failure.what();
  }
  const std::string told = error.Drain();
  first.join();
  ASSERT_TRUE(moved);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_NE(std::find(storedAfterSecond.begin(), storedAfterSecond.end(), "Second"),
            storedAfterSecond.end());
  EXPECT_EQ(stopped.status, 0) << told;
  EXPECT_EQ(Count(told, " are damaged "), 1u) << told;
  std::vector<std::string> stored = Split(ReadStored(file_).at("MRUName"), '/');
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::string>{"Second", "Stopped"}));
}

// A FIFO in the store's place, which its owner may only read, and a link in
// the lock file's, met before anything was opened with SQLite: the check at
// the session's end whether another program holds the store opens it as
// every other open does, and is refused at once, where an open for reading
// alone would wait for a writer for good. Run as a user the kernel holds to
// the FIFO's mode.
TEST_F(HostileFolder, TheLastCheckForAHolderWaitsOnNoFifoInTheStoresPlace) {
  std::unique_ptr<ProgramCopy> copy;
  if (geteuid() == 0) {
    chmod(scratch_.Path().c_str(), 0755);
    copy = std::make_unique<ProgramCopy>(scratch_ / "program");
    const std::string unreachable = copy->UnreachableBy(65534, 65534);
    if (!unreachable.empty())
      GTEST_SKIP() << "another user cannot run zeq-host here: " << unreachable;
  }
  ASSERT_EQ(mkdir(settings_.c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(file_.c_str(), 0400), 0);
  const std::string elsewhere = scratch_ / "elsewhere";
  ASSERT_EQ(symlink(elsewhere.c_str(), (file_ + ".lock").c_str()), 0);
  if (copy) {
    ASSERT_EQ(chown(settings_.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(file_.c_str(), 65534, 65534), 0);
  }
  const HostResult run = RunProgramPrepared(
      copy ? copy->Program() : HostProgram(), {"--settings", settings_, "-"},
      Start + Record("Mine"), scratch_.Path(), copy ? copy->Needs() : Environment(), [] {
        return geteuid() != 0 ||
               (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0);
      });
  EXPECT_EQ(run.status, 3) << run.err;
  const std::vector<std::string> lines = run.ErrLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(StartsWith(lines.back(), "zeq-host: error: cannot save the preferences " + file_))
      << lines.back();
  EXPECT_NE(lines.back().find("kept for the next start"), std::string::npos) << lines.back();
  struct stat info;
  ASSERT_EQ(lstat(file_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_FALSE(Exists(elsewhere));
}

// A folder of another user is not used at all: whatever the session does,
// nothing in it is made, changed or moved aside (no lock file, no kept
// entries, no damaged store set aside), and the session says what it could
// not save.
TEST_F(HostileFolder, NothingIsWrittenInAFolderOfAnotherUser) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root can make a folder of another user";
  const mode_t modes[] = {0777, 0755};
  for (mode_t mode : modes) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const std::string folder = scratch_ / ("theirs-" + std::to_string(mode));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    WriteFile(folder + "/" + RepositoryFile, "not a database at all");
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(folder.c_str(), mode), 0);
    const FolderSnapshot before = Snapshot(folder);
    const HostResult run =
        RunHost({"--settings", folder, "-"}, Start + Record("Mine"), scratch_.Path());
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(Differences(before, Snapshot(folder)), "");
    EXPECT_NE(run.err.find("belongs to another user (uid 65534"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("kept for the next start"), std::string::npos) << run.err;
  }
}
