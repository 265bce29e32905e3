// SPDX-License-Identifier: Apache-2.0
// Workstations (settings folders) of one user on one settings server, as
// real processes: what one records shows live in the others, a fresh one
// starts with the server's history, roles see only their own, and a server
// that goes away, comes back, crashes or stops answering loses nothing.
#include "HostProcess.h"
#include "PostgresConnection.h"
#include "PrivateServer.h"
#include "ScratchFolder.h"
#include "TextChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zeq_edges;

namespace {
const std::string Start = "load\nstart\nwindow open doc\n";
const char* const Offline = "working from this workstation's copy";

std::string Record(const std::string& name) {
  return "component " + name + " name=" + name + " type=Part\nselect doc " + name + "\nimpact\n";
}

// The names in a combo's printed lines, from its first entry line on.
std::vector<std::string> ComboNames(const std::string& out) {
  std::vector<std::string> names;
  for (const std::string& line : SplitLines(out)) {
    const std::size_t open = line.find('"');
    if (open != std::string::npos && line.find(" icon=") != std::string::npos)
      names.push_back(line.substr(open + 1, line.find('"', open + 1) - open - 1));
  }
  return names;
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A zeq-host shell fed through a pipe, on one workstation.
class Workstation {
public:
  Workstation(const std::string& settings, const std::string& server, const std::string& folder)
      : host_({"-i", "--settings", settings, "--settings-server=" + server}, folder) {}

  void Recorded(const std::string& lines) {
    ASSERT_TRUE(host_.Send(lines));
    Reported();
  }
  /// Reads up to the impact report of a record already sent.
  void Reported() {
    std::string line;
    while (host_.ReadLine(line))
      if (StartsWith(line, "impact: "))
        return;
    FAIL() << "no impact report: " << host_.Finish().err;
  }
  /// The combo's names once it holds `text`; empty when the wait failed.
  std::vector<std::string> WaitLine(const std::string& text) {
    AskFor(text);
    return Combo();
  }
  /// Starts waiting for `text`, then prints the combo (read by Combo).
  void AskFor(const std::string& text) {
    EXPECT_TRUE(host_.Send("wait line \"" + text + "\" timeout=30\ncombo\n"));
  }
  std::vector<std::string> Combo() {
    std::string line;
    if (!host_.ReadLine(line) || !StartsWith(line, "combo: ")) {
      ADD_FAILURE() << "no combo after the wait: " << line;
      return {};
    }
    std::string lines;
    const int count = std::stoi(line.substr(7));
    for (int i = 0; i < count && host_.ReadLine(line); ++i)
      lines += line + "\n";
    return ComboNames(lines);
  }
  bool Send(const std::string& lines) { return host_.Send(lines); }
  bool WaitForError(const std::string& text) { return host_.WaitForError(text); }
  HostResult Finish() { return host_.Finish(); }

private:
  LiveHost host_;
};

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class Workstations : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(server_.Error(), "");
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    database_ = "zw_";
    for (char c : name)
      if (std::isalnum(static_cast<unsigned char>(c)))
        database_ += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    database_ = database_.substr(0, 60);
    ASSERT_TRUE(server_.MakeDatabase(database_)) << server_.Error();
  }
  void TearDown() override { server_.DropDatabase(database_); }

  std::string Server(int role = 0) const {
    return server_.Conninfo(server_.Roles()[static_cast<std::size_t>(role)], database_);
  }
  std::string Folder(const std::string& name) const { return scratch_ / name; }
  HostResult Run(const std::string& workstation, const std::string& journal, int role = 0) {
    return RunHost({"--settings", Folder(workstation), "--settings-server=" + Server(role), "-"},
                   journal, scratch_.Path());
  }
  /// No password of the server's appears in `text`.
  void NoPassword(const std::string& text, const std::string& where) const {
    for (const auto& [role, password] : server_.Passwords())
      EXPECT_EQ(text.find(password), std::string::npos) << role << "'s password in " << where;
  }
  void NoPasswordInFiles() const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch_.Path()))
      if (entry.is_regular_file())
        NoPassword(Slurp(entry.path().string()), entry.path().string());
  }

  PrivateServer server_;
  std::string database_;
  ScratchFolder scratch_;
};

/// A server of a test's own, started with the project's script, for tests
/// that take it down.
class OwnServer {
public:
  explicit OwnServer(const std::string& folder) : env_(folder + "/own-server.env") {
    started_ = Script("start") && Read();
  }
  ~OwnServer() { Script("stop"); }
  bool Started() const { return started_; }
  bool Script(const std::string& command) {
    const PrivateServer::Run run =
        PrivateServer::Spawn({ZEQ_BASH, ZEQ_SERVER_SCRIPT, command, "--env-file", env_});
    if (run.status != 0)
      ADD_FAILURE() << command << ": " << run.err;
    return run.status == 0;
  }
  std::string Conninfo() const { return conninfo_; }

private:
  bool Read() {
    std::string port, passfile;
    for (const std::string& line : SplitLines(Slurp(env_))) {
      if (StartsWith(line, "PGPORT="))
        port = line.substr(7);
      if (StartsWith(line, "PGPASSFILE="))
        passfile = line.substr(11);
    }
    conninfo_ = "host=127.0.0.1 port=" + port + " dbname=zeq user=zeq_alice passfile=" + passfile;
    return !port.empty();
  }
  std::string env_;
  std::string conninfo_;
  bool started_ = false;
};

} // namespace

TEST_F(Workstations, AHostAndADesktopSeeEachOthersEntriesLive) {
#ifndef ZEQ_DESKTOP_PROGRAM
  GTEST_SKIP() << "built without zeq-desktop";
#else
  Workstation host(Folder("desk"), Server(), scratch_.Path());
  ASSERT_TRUE(host.Send(Start));
  const std::string journal = scratch_ / "desktop.journal";
  std::ofstream(journal) << Start + Record("Lab") + "wait line Desk timeout=30\ncombo\n";
  LiveHost desktop(
      {"--settings", Folder("lab"), "--settings-server=" + Server(), "--journal", journal},
      scratch_.Path(), {"QT_QPA_PLATFORM=offscreen"}, ZEQ_DESKTOP_PROGRAM);
  // The desktop's entry reaches the host, then the host's the desktop.
  EXPECT_TRUE(Holds(host.WaitLine("Lab"), "Lab"));
  host.Recorded(Record("Desk"));
  const HostResult replayed = desktop.Finish();
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_NE(replayed.out.find("  1 \"Desk\" icon=\"Part\"\n  2 \"Lab\" icon=\"Part\"\n"),
            std::string::npos)
      << replayed.out;
  const HostResult ended = host.Finish();
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(ended.err, "");
  NoPasswordInFiles();
#endif
}

TEST_F(Workstations, EachOfFourHostsSeesWhatTheOthersRecord) {
  constexpr int Hosts = 4;
  std::vector<std::unique_ptr<Workstation>> hosts;
  for (int i = 0; i < Hosts; ++i) {
    hosts.push_back(
        std::make_unique<Workstation>(Folder("ws" + std::to_string(i)), Server(), scratch_.Path()));
    ASSERT_TRUE(hosts.back()->Send(Start));
  }
  for (int i = 0; i < Hosts; ++i) {
    const std::string entry = "e" + std::to_string(i);
    hosts[static_cast<std::size_t>(i)]->Recorded(Record(entry));
    for (int j = 0; j < Hosts; ++j) {
      if (j == i)
        continue;
      EXPECT_TRUE(Holds(hosts[static_cast<std::size_t>(j)]->WaitLine(entry), entry)) << i << j;
    }
  }
  for (auto& host : hosts) {
    const HostResult ended = host->Finish();
    EXPECT_EQ(ended.status, 0) << ended.err;
  }
}

TEST_F(Workstations, AFreshWorkstationStartsWithTheServersHistoryOfItsRoleOnly) {
  ASSERT_EQ(Run("desk", Start + Record("Pump") + Record("Valve")).status, 0);
  ASSERT_EQ(Run("other", Start + Record("Theirs"), 1).status, 0);

  const HostResult fresh = Run("fresh", Start + "combo\n");
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_EQ(ComboNames(fresh.out), (std::vector<std::string>{"Valve", "Pump"})) << fresh.out;
  const HostResult other = Run("fresh-other", Start + "combo\n", 1);
  EXPECT_EQ(ComboNames(other.out), std::vector<std::string>{"Theirs"}) << other.out;
  // Another role's plain SQL reaches none of it.
  const PrivateServer::Run psql =
      server_.Psql(server_.Roles()[1], database_,
                   "SELECT count(*) FROM " + server_.Roles()[0] + ".preference;\n");
  EXPECT_NE(psql.status, 0) << psql.out;
}

// Each way of not reaching the server is told the same way, once, and the
// entries wait in the settings folder; the program ends well.
TEST_F(Workstations, AServerThatCannotBeUsedIsToldOnceAndTheEntriesAreKept) {
  const std::string badPass = scratch_ / "wrong.pgpass";
  {
    std::ofstream out(badPass);
    out << "*:*:*:*:not-the-password\n";
  }
  std::filesystem::permissions(badPass, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write);
  const std::string role = server_.Roles()[0];
  const std::string base = "host=127.0.0.1 user=" + role + " passfile=" + server_.PassFile();
  const struct {
    const char* what;
    std::string conninfo;
  } cases[] = {
      {"no server on the port", "host=127.0.0.1 port=1 dbname=zeq user=" + role},
      {"no such database", base + " port=" + server_.Port() + " dbname=zw_none"},
      {"a wrong password", "host=127.0.0.1 port=" + server_.Port() + " dbname=" + database_ +
                               " user=" + role + " passfile=" + badPass},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string settings = Folder(std::string("ws-") + c.what);
    const HostResult run =
        RunHost({"--settings", settings, "--settings-server=" + c.conninfo, "-"},
                Start + Record("Bolt") + Record("Nut") + "combo\n", scratch_.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.err, Offline), 1) << run.err;
    EXPECT_EQ(Count(run.err, "127.0.0.1 port "), 2) << run.err; // told, then what is kept
    EXPECT_EQ(ComboNames(run.out), (std::vector<std::string>{"Nut", "Bolt"})) << run.out;
    EXPECT_NE(Slurp(settings + "/ROQImpactCombo.kept"), "");
    NoPassword(run.err + run.out, "the output");
  }
  NoPasswordInFiles();
}

// A settings folder of another user, open to all, is refused as the local
// store refuses it: nothing of the session is kept there (another user
// could read it, or plant entries to be sent as this user's), and what
// the server could not take is said to be lost.
TEST_F(Workstations, AFolderOfAnotherUserHoldsNothingWhileTheServerIsAway) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root can make a folder of another user";
  const std::string settings = Folder("hostile");
  ASSERT_EQ(mkdir(settings.c_str(), 0777), 0);
  ASSERT_EQ(chmod(settings.c_str(), 0777), 0);
  ASSERT_EQ(chown(settings.c_str(), 65534, 65534), 0);
  const std::string away = "host=127.0.0.1 port=" + server_.Port() +
                           " dbname=zw_none user=" + server_.Roles()[0] +
                           " passfile=" + server_.PassFile();
  const HostResult run = RunHost({"--settings", settings, "--settings-server=" + away, "-"},
                                 Start + Record("Bolt"), scratch_.Path());
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("the settings folder " + settings +
                         " belongs to another user (uid 65534, mode 0777) and is not used"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("kept for the next start"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("not saved"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(settings));
}

TEST_F(Workstations, APasswordOnTheCommandLineIsRefusedWithoutShowingIt) {
  const std::string secret = "s3cr3t-Pa55";
  for (const std::string& conninfo :
       {"host=127.0.0.1 dbname=zeq password=" + secret,
        "postgresql://zeq_alice:" + secret + "@127.0.0.1:1/zeq", "password='" + secret + "' x"}) {
    for (bool variable : {false, true}) {
      const HostResult run =
          variable ? RunHost({"--settings", Folder("ws"), "-"}, Start, scratch_.Path(),
                             {"ZEQ_SETTINGS_SERVER=" + conninfo})
                   : RunHost({"--settings", Folder("ws"), "--settings-server=" + conninfo, "-"},
                             Start, scratch_.Path());
      EXPECT_NE(run.status, 0) << conninfo;
      EXPECT_EQ(run.ErrLines().size(), 1u) << run.err;
      EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Folder("ws") + "/ROQImpactCombo.sqlite3"));

  // In memory nothing is kept: a server given too is refused, one the
  // environment names is left unused.
  const HostResult both =
      RunHost({"--memory", "--settings-server=" + Server(), "-"}, Start, scratch_.Path());
  EXPECT_NE(both.status, 0);
  EXPECT_EQ(both.ErrLines().size(), 1u) << both.err;
  const HostResult memory = RunHost({"--memory", "-"}, Start + Record("Mem"), scratch_.Path(),
                                    {"ZEQ_SETTINGS_SERVER=" + Server()});
  EXPECT_EQ(memory.status, 0) << memory.err;
  EXPECT_EQ(ComboNames(Run("fresh", Start + "combo\n").out), std::vector<std::string>{});
}

// Two workstations record while the server is down, crashed in the middle
// of a session; when it is back, the running one sends its entries, the
// other at its next start, and every workstation then holds all of them.
TEST_F(Workstations, EntriesRecordedApartWhileTheServerIsDownAreAllKept) {
  OwnServer own(scratch_.Path());
  ASSERT_TRUE(own.Started());
  Workstation running(Folder("running"), own.Conninfo(), scratch_.Path());
  running.Recorded(Start + Record("Before"));
  ASSERT_TRUE(own.Script("down"));
  running.Recorded(Record("Apart1"));
  EXPECT_TRUE(running.WaitForError(Offline));
  running.Recorded(Record("Apart1b"));
  const HostResult other =
      RunHost({"--settings", Folder("other"), "--settings-server=" + own.Conninfo(), "-"},
              Start + Record("Apart2"), scratch_.Path());
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(Count(other.err, Offline), 1) << other.err;

  ASSERT_TRUE(own.Script("up"));
  // The running host, waiting, reconnects on its own and sends what it
  // kept; the other's entry comes with its next start.
  running.AskFor("Apart2");
  const HostResult restarted =
      RunHost({"--settings", Folder("other"), "--settings-server=" + own.Conninfo(), "-"},
              Start + "wait line Apart1b timeout=30\ncombo\n", scratch_.Path());
  EXPECT_EQ(restarted.status, 0) << restarted.err;
  const std::vector<std::string> seen = running.Combo();
  for (const char* entry : {"Before", "Apart1", "Apart1b", "Apart2"}) {
    EXPECT_TRUE(Holds(seen, entry)) << entry;
    EXPECT_TRUE(Holds(ComboNames(restarted.out), entry)) << entry << restarted.out;
  }
  EXPECT_EQ(seen.back(), "Before");
  const HostResult ended = running.Finish();
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(Count(ended.err, Offline), 1) << ended.err;
  EXPECT_FALSE(std::filesystem::exists(Folder("running") + "/ROQImpactCombo.kept"));
  EXPECT_FALSE(std::filesystem::exists(Folder("other") + "/ROQImpactCombo.kept"));

  const HostResult fresh =
      RunHost({"--settings", Folder("fresh"), "--settings-server=" + own.Conninfo(), "-"},
              Start + "combo\n", scratch_.Path());
  EXPECT_EQ(ComboNames(fresh.out), seen);
}

// A host started while its server is down (as while it recovers) works
// from its copy, and then, left waiting on its input, connects again on its
// own once the server is up and sends what it kept, so that another
// workstation sees it live.
TEST_F(Workstations, AHostStartedWhileTheServerIsDownSendsWhatItKeptOnceItIsUp) {
  OwnServer own(scratch_.Path());
  ASSERT_TRUE(own.Started());
  ASSERT_TRUE(own.Script("down"));
  // Kept by a session that ended while the server was down, and by this one.
  const HostResult before =
      RunHost({"--settings", Folder("early"), "--settings-server=" + own.Conninfo(), "-"},
              Start + Record("Earlier"), scratch_.Path());
  ASSERT_EQ(before.status, 0) << before.err;
  ASSERT_TRUE(std::filesystem::exists(Folder("early") + "/ROQImpactCombo.kept"));
  Workstation early(Folder("early"), own.Conninfo(), scratch_.Path());
  early.Recorded(Start + Record("Now"));
  EXPECT_TRUE(early.WaitForError(Offline));
  ASSERT_TRUE(own.Script("up"));
  // Left waiting on its input, the host alone can send them.
  const HostResult seen =
      RunHost({"--settings", Folder("other"), "--settings-server=" + own.Conninfo(), "-"},
              Start + "wait line Now timeout=30\ncombo\n", scratch_.Path());
  EXPECT_EQ(seen.status, 0) << seen.err;
  EXPECT_EQ(ComboNames(seen.out), (std::vector<std::string>{"Now", "Earlier"})) << seen.out;
  const HostResult ended = early.Finish();
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(Count(ended.err, Offline), 1) << ended.err;
  EXPECT_FALSE(std::filesystem::exists(Folder("early") + "/ROQImpactCombo.kept"));
}

// A server that stops answering in the middle of a save (SIGSTOP) holds the
// save up within the statement's bound only; the entry is kept and sent
// once the server answers again.
TEST_F(Workstations, AServerPausedDuringASaveHoldsNothingUpForLong) {
  OwnServer own(scratch_.Path());
  ASSERT_TRUE(own.Started());
  Workstation running(Folder("running"), own.Conninfo(), scratch_.Path());
  running.Recorded(Start + Record("Before"));
  ASSERT_TRUE(own.Script("pause"));
  running.Recorded(Record("Paused"));
  EXPECT_TRUE(running.WaitForError(Offline));
  ASSERT_TRUE(own.Script("resume"));
  running.AskFor("Other"); // waiting, it sends what it kept
  const HostResult other =
      RunHost({"--settings", Folder("other"), "--settings-server=" + own.Conninfo(), "-"},
              Start + "wait line Paused timeout=30\ncombo\n" + Record("Other"), scratch_.Path());
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(ComboNames(other.out), (std::vector<std::string>{"Paused", "Before"})) << other.out;
  EXPECT_EQ(running.Combo(), (std::vector<std::string>{"Other", "Paused", "Before"}));
  const HostResult ended = running.Finish();
  EXPECT_EQ(ended.status, 0) << ended.err;
}

// The server process serving a session is killed (SIGKILL) while that
// session's save is inside its transaction, held there by another
// session's lock on the history: the server starts again on its own, and
// the entry is kept and sent once it answers.
TEST_F(Workstations, AServerProcessKilledDuringASaveLosesNothing) {
  OwnServer own(scratch_.Path());
  ASSERT_TRUE(own.Started());
  Workstation running(Folder("running"), own.Conninfo(), scratch_.Path());
  running.Recorded(Start + Record("Before"));
  PostgresConnection holder(own.Conninfo());
  ASSERT_TRUE(holder.Run("BEGIN")) << holder.Failure();
  ASSERT_TRUE(holder.Query("SELECT 1 FROM zeqhost_zeq_alice.repository WHERE name = $1 FOR UPDATE",
                           {std::string("ROQImpactCombo")}))
      << holder.Failure();
  ASSERT_TRUE(running.Send(Record("Killed")));
  // The save's server process, once it waits for the lock: the wait is
  // bounded by the statement's limit, well beyond what this takes.
  PostgresConnection watcher(own.Conninfo());
  int saving = 0;
  while (saving == 0) {
    PostgresConnection::Result waiting = watcher.Query(
        "SELECT pid::text FROM pg_catalog.pg_stat_activity"
        " WHERE wait_event_type = 'Lock' AND datname = pg_catalog.current_database()");
    ASSERT_TRUE(waiting) << watcher.Failure();
    if (waiting.Rows() == 1)
      saving = std::stoi(waiting.Value(0, 0));
  }
  ASSERT_EQ(kill(saving, SIGKILL), 0);
  running.Reported();
  EXPECT_TRUE(running.WaitForError(Offline));

  // The server starts again by itself: the other workstation starts once
  // it takes connections again (a journal read through a pipe does not try
  // again while it waits).
  for (PostgresConnection back(own.Conninfo()); !back.Connected();)
    back.Ensure();
  // The running host sends what it kept once it reaches it, and the other
  // workstation sees it.
  running.AskFor("Other");
  const HostResult other =
      RunHost({"--settings", Folder("other"), "--settings-server=" + own.Conninfo(), "-"},
              Start + "wait line Killed timeout=60\ncombo\n" + Record("Other"), scratch_.Path());
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(ComboNames(other.out), (std::vector<std::string>{"Killed", "Before"})) << other.out;
  EXPECT_EQ(running.Combo(), (std::vector<std::string>{"Other", "Killed", "Before"}));
  const HostResult ended = running.Finish();
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_FALSE(std::filesystem::exists(Folder("running") + "/ROQImpactCombo.kept"));
}

// The shell's status line tells how the server is reached, and how many
// entries wait for it while it cannot be.
TEST_F(Workstations, TheShellsStatusLineTellsTheServersState) {
  TerminalHost offline({"-i", "--settings", Folder("off"),
                        "--settings-server=host=127.0.0.1 port=1 dbname=zeq user=nobody"},
                       scratch_.Path(), {});
  for (const char* line :
       {"load\r", "start\r", "window open doc\r", "component b name=B\r", "select doc b\r"})
    ASSERT_TRUE(offline.Type(line)) << offline.Screen();
  ASSERT_TRUE(offline.TypeUntil(
      "impact\r", "offline from the settings server 127.0.0.1 port 1 database zeq, 1 change"))
      << offline.Screen();
  EXPECT_EQ(offline.Finish("quit\r"), 0) << offline.Screen();

  TerminalHost online({"-i", "--settings", Folder("on"), "--settings-server=" + Server()},
                      scratch_.Path(), {});
  ASSERT_TRUE(online.Type("load\r")) << online.Screen();
  ASSERT_TRUE(online.TypeUntil("start\r", "| connected to the settings server 127.0.0.1 port " +
                                              server_.Port() + " database " + database_))
      << online.Screen();
  EXPECT_EQ(online.Finish("quit\r"), 0) << online.Screen();
}

// The settings folder is this workstation's copy of the server's history:
// written at the end of a connected session and after a take-in that
// brought an entry, so that a start while the server is down shows it, and
// a session there that changes nothing ends well.
TEST_F(Workstations, AnOfflineStartShowsWhatTheServerHeldAtTheLastLook) {
  OwnServer own(scratch_.Path());
  ASSERT_TRUE(own.Started());
  auto run = [&](const std::string& workstation, const std::string& journal) {
    return RunHost({"--settings", Folder(workstation), "--settings-server=" + own.Conninfo(), "-"},
                   journal, scratch_.Path());
  };
  ASSERT_EQ(run("desk", Start + Record("Pump")).status, 0);
  Workstation lab(Folder("lab"), own.Conninfo(), scratch_.Path());
  ASSERT_TRUE(lab.Send(Start));
  // Started, so that Valve comes by a take-in.
  EXPECT_EQ(lab.WaitLine("Pump"), std::vector<std::string>{"Pump"});
  ASSERT_EQ(run("desk", Start + Record("Valve")).status, 0);
  EXPECT_EQ(lab.WaitLine("Valve"), (std::vector<std::string>{"Valve", "Pump"}));
  // Written once the server has been quiet a while after the take-in.
  const std::string copy = Folder("lab") + "/ROQImpactCombo.sqlite3";
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((Slurp(copy) + Slurp(copy + "-wal")).find("Valve") == std::string::npos)
    ASSERT_LT(std::chrono::steady_clock::now(), bound) << "the take-in was not copied";
  ASSERT_TRUE(own.Script("down"));

  const struct {
    const char* workstation;
    std::vector<std::string> names;
  } cases[] = {
      {"desk", {"Valve", "Pump"}}, // written as its sessions ended
      {"lab", {"Valve", "Pump"}},  // written after the take-in, the session still running
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.workstation);
    const HostResult offline = run(c.workstation, Start + "combo\n");
    EXPECT_EQ(offline.status, 0) << offline.err;
    EXPECT_EQ(Count(offline.err, Offline), 1) << offline.err;
    EXPECT_EQ(ComboNames(offline.out), c.names) << offline.out;
  }
  const HostResult ended = lab.Finish();
  EXPECT_EQ(ended.status, 0) << ended.err;
}
