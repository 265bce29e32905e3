// SPDX-License-Identifier: Apache-2.0
// The settings server beside the least work that does the same job, on a
// private server ($ZEQ_PG_CONNINFO, a role's connection string):
//
// - live: from the moment one workstation starts its save of a new entry
//   to the moment each of the others holds it, taken in through its change
//   feed and load, over 100 saves with 2, 8 and 32 workstations; beside
//   bare libpq connections that LISTEN on the same channel and, told, read
//   the same two texts. Each run's p50 is its time; its p99 is a counter.
// - save: a 20-entry history (the five keys the impact command writes)
//   saved through the backend, beside the lock and one upsert of every key
//   with the notification, sent raw in one transaction: the least round
//   trips a locked save takes.
// - fresh: zeq-host ($ZEQ_HOST_PROGRAM) started on an empty settings folder
//   against a server that holds a 1,000-entry history for another role
//   ($ZEQ_PG_FRESH_CONNINFO), to the last line of its first combo, beside
//   the same journal started on a settings folder that holds the same
//   history, plus a process's first login and one statement (and, shown
//   beside it, plus one statement on an open connection). Each run's median
//   of its starts is its time.
#include "BenchData.h"
#include "PostgresBackend.h"
#include "RatioTable.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
constexpr int Commits = 100;
const char* const Repository = "ROQImpactCombo";

std::string& Conninfo() {
  static std::string conninfo;
  return conninfo;
}

std::string& Scratch() {
  static std::string folder;
  return folder;
}

/// Another role's ($ZEQ_PG_FRESH_CONNINFO), for the fresh workstations: the
/// history they read is no part of what the live benchmarks take in.
std::string& FreshConninfo() {
  static std::string conninfo;
  return conninfo;
}

std::unique_ptr<PostgresBackend> Backend(const std::string& name,
                                         const std::string& conninfo = Conninfo()) {
  return std::make_unique<PostgresBackend>(
      conninfo, Scratch() + "/" + name,
      [](const std::string& line) { std::fprintf(stderr, "warning: %s\n", line.c_str()); },
      SqliteBackend::Options{5000, false});
}

std::string TextOf(const ZEQPreferenceValues& values, const char* key) {
  auto found = values.find(key);
  return found == values.end() ? std::string() : found->second.text.ConvertToChar();
}

/// The commit number a history's first name tells ("c17 ..."); -1 for none.
int CommitOf(const std::string& names) {
  if (names.size() < 2 || names[0] != 'c')
    return -1;
  return std::atoi(names.c_str() + 1);
}

/// When each reader first held each commit.
class Arrivals {
public:
  Arrivals(int readers) : seen_(static_cast<std::size_t>(readers * Commits)), readers_(readers) {
    for (auto& at : seen_)
      at.store(0);
  }
  void Saw(int reader, int commit) {
    if (commit < 0 || commit >= Commits)
      return;
    auto& at = seen_[static_cast<std::size_t>(commit * readers_ + reader)];
    long long expected = 0;
    at.compare_exchange_strong(expected, Now());
  }
  bool AllSaw(int commit) const {
    for (int r = 0; r < readers_; ++r)
      if (seen_[static_cast<std::size_t>(commit * readers_ + r)].load() == 0)
        return false;
    return true;
  }
  long long At(int reader, int commit) const {
    return seen_[static_cast<std::size_t>(commit * readers_ + reader)].load();
  }
  static long long Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
  }

private:
  std::vector<std::atomic<long long>> seen_;
  int readers_;
};

/// A workstation taking in what others commit, as a running instance does.
void OursReader(int index, Arrivals& arrivals, std::atomic<bool>& stop, std::atomic<int>& ready) {
  auto backend = Backend("reader" + std::to_string(index));
  auto storage = backend->Open(Repository);
  ZEQPreferenceValues values;
  if (!storage || !(*storage)->Load(values)) {
    std::fprintf(stderr, "a reader cannot load\n");
    ++ready;
    return;
  }
  ChangeFeed* feed = backend->Feed(Repository);
  feed->Check(); // listening from now
  ++ready;
  while (!stop.load())
    if (feed->Wait(100) && (*storage)->Load(values))
      arrivals.Saw(index, CommitOf(TextOf(values, "MRUName")));
}

/// The least a reader can do: LISTEN, and when told, read the two texts.
void FloorReader(int index, const std::string& channel, Arrivals& arrivals, std::atomic<bool>& stop,
                 std::atomic<int>& ready) {
  PGconn* conn = PQconnectdb(Conninfo().c_str());
  char* quoted = PQescapeIdentifier(conn, channel.c_str(), channel.size());
  const std::string schema = quoted ? quoted : "";
  PQfreemem(quoted);
  PQclear(PQexec(conn, ("LISTEN " + schema).c_str()));
  const std::string select = "SELECT key, text FROM " + schema +
                             ".preference WHERE repository = $1 AND key IN ('MRUName', "
                             "'MRUNameUUID')";
  ++ready;
  while (!stop.load()) {
    pollfd socket{PQsocket(conn), POLLIN, 0};
    if (poll(&socket, 1, 100) <= 0)
      continue;
    PQconsumeInput(conn);
    bool told = false;
    while (PGnotify* notify = PQnotifies(conn)) {
      told = true;
      PQfreemem(notify);
    }
    if (!told)
      continue;
    const char* parameters[] = {Repository};
    PGresult* rows =
        PQexecParams(conn, select.c_str(), 1, nullptr, parameters, nullptr, nullptr, 0);
    for (int row = 0; row < PQntuples(rows); ++row)
      if (std::string(PQgetvalue(rows, row, 0)) == "MRUName")
        arrivals.Saw(index, CommitOf(PQgetvalue(rows, row, 1)));
    PQclear(rows);
  }
  PQfinish(conn);
}

double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty())
    return 0;
  std::sort(samples.begin(), samples.end());
  const std::size_t at =
      std::min(samples.size() - 1, static_cast<std::size_t>(fraction * samples.size()));
  return samples[at];
}

/// range(0) workstations, one of them writing; range(1) 1 for the floor's
/// readers.
void Live(benchmark::State& state) {
  const int workstations = static_cast<int>(state.range(0));
  const bool floor = state.range(1) != 0;
  const int readers = workstations - 1;
  auto writerBackend = Backend("writer");
  auto writer = writerBackend->Open(Repository);
  ZEQPreferenceValues values;
  if (!writer || !(*writer)->Load(values)) {
    state.SkipWithError("the writer cannot load");
    return;
  }
  const std::string channel = std::string("zeqhost_") + std::getenv("ZEQ_PG_ROLE");
  for (auto _ : state) {
    Arrivals arrivals(readers);
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r)
      threads.emplace_back([&, r] {
        if (floor)
          FloorReader(r, channel, arrivals, stop, ready);
        else
          OursReader(r, arrivals, stop, ready);
      });
    while (ready.load() < readers)
      std::this_thread::yield();
    std::vector<double> latencies;
    bool lost = false;
    for (int commit = 0; commit < Commits && !lost; ++commit) {
      const long long start = Arrivals::Now();
      const std::string names = "c" + std::to_string(commit) + " bracket/older";
      (*writer)->Apply(
          [&](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
            stored["MRUName"] = ZEQPreferenceValue::OfText(ZEQUnicodeString(names.c_str()));
            stored["MRUNameUUID"] = ZEQPreferenceValue::OfText(
                ZEQUnicodeString(("uuid-" + std::to_string(commit)).c_str()));
            changed = {"MRUName", "MRUNameUUID"};
          },
          values);
      const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
      while (!arrivals.AllSaw(commit) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      lost = !arrivals.AllSaw(commit);
      for (int r = 0; r < readers && !lost; ++r)
        latencies.push_back(static_cast<double>(arrivals.At(r, commit) - start));
    }
    stop.store(true);
    for (std::thread& thread : threads)
      thread.join();
    if (lost) {
      state.SkipWithError("a reader did not see a commit within 5 s");
      return;
    }
    state.SetIterationTime(Percentile(latencies, 0.5) / 1e9);
    state.counters["p99_ms"] = Percentile(latencies, 0.99) / 1e6;
  }
}

const char* const Keys[] = {"MRUName", "MRUNameTYPE", "MRUNameUUID", "MRUNameContextName",
                            "MRUNameContextUUID"};

std::vector<std::string> HistoryTexts(int variant) {
  BenchData::History h = BenchData::MakeHistory(20);
  std::vector<std::string> texts = {h.names, h.types, h.uuids, h.contextNames, h.contextUuids};
  for (std::string& text : texts)
    text += variant ? "x" : "";
  return texts;
}

void SaveOurs(benchmark::State& state) {
  auto backend = Backend("saver");
  auto storage = backend->Open(Repository);
  const std::vector<std::string> texts[] = {HistoryTexts(0), HistoryTexts(1)};
  ZEQPreferenceValues values;
  int turn = 0;
  for (auto _ : state) {
    const std::vector<std::string>& now = texts[turn++ % 2];
    if (!(*storage)->Apply(
            [&](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
              for (std::size_t k = 0; k < 5; ++k) {
                stored[Keys[k]] = ZEQPreferenceValue::OfText(ZEQUnicodeString(now[k].c_str()));
                changed.insert(Keys[k]);
              }
            },
            values))
      state.SkipWithError("the save failed");
  }
}

bool Ok(PGresult* result) {
  const ExecStatusType status = PQresultStatus(result);
  PQclear(result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

void SaveRaw(benchmark::State& state) {
  PGconn* conn = PQconnectdb(Conninfo().c_str());
  const std::string channel = std::string("zeqhost_") + std::getenv("ZEQ_PG_ROLE");
  const std::string schema = '"' + channel + '"';
  const std::string upsert =
      "WITH w AS (INSERT INTO " + schema +
      ".preference (repository, key, text, integers) SELECT $1, u.k, u.t, NULL FROM ROWS FROM"
      " (pg_catalog.unnest($2::text[]), pg_catalog.unnest($3::text[])) AS u(k, t)"
      " ON CONFLICT (repository, key) DO UPDATE SET text = excluded.text, integers = NULL"
      " RETURNING 1) SELECT pg_catalog.pg_notify($4, $1), (SELECT pg_catalog.count(*) FROM w)";
  const std::string lock = "SELECT 1 FROM " + schema + ".repository WHERE name = $1 FOR UPDATE";
  // The histories' texts hold neither quotes nor backslashes: listed as
  // they are.
  auto list = [](const std::vector<std::string>& items) {
    std::string literal = "{";
    for (const std::string& item : items)
      literal += (literal.size() > 1 ? ",\"" : "\"") + item + '"';
    return literal + '}';
  };
  const std::string keys = list(std::vector<std::string>(std::begin(Keys), std::end(Keys)));
  const std::string texts[] = {list(HistoryTexts(0)), list(HistoryTexts(1))};
  int turn = 0;
  for (auto _ : state) {
    const std::string& now = texts[turn++ % 2];
    const char* name[] = {Repository};
    const char* parameters[] = {Repository, keys.c_str(), now.c_str(), channel.c_str()};
    const bool ok =
        Ok(PQexec(conn, "BEGIN")) &&
        Ok(PQexecParams(conn, lock.c_str(), 1, nullptr, name, nullptr, nullptr, 0)) &&
        Ok(PQexecParams(conn, upsert.c_str(), 4, nullptr, parameters, nullptr, nullptr, 0)) &&
        Ok(PQexec(conn, "COMMIT"));
    if (!ok)
      state.SkipWithError(PQerrorMessage(conn));
  }
  PQfinish(conn);
}
constexpr int FreshEntries = 1000;
constexpr int Starts = 15;

std::string& Journal() {
  static std::string path;
  return path;
}

ZEQPreferenceStorage::Change WriteHistory(int entries) {
  return [entries](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
    BenchData::History h = BenchData::MakeHistory(entries);
    const std::string* texts[] = {&h.names, &h.types, &h.uuids, &h.contextNames, &h.contextUuids};
    for (std::size_t k = 0; k < 5; ++k) {
      stored[Keys[k]] = ZEQPreferenceValue::OfText(ZEQUnicodeString(texts[k]->c_str()));
      changed.insert(Keys[k]);
    }
  };
}

/// Nanoseconds from starting zeq-host on `folder` (and `server`, unless
/// empty) to the last line of the first combo it prints; -1 with `why` set
/// when it did not print one or did not end well.
double TimeToCombo(const std::string& folder, const std::string& server, std::string& why) {
  const char* program = std::getenv("ZEQ_HOST_PROGRAM");
  std::vector<std::string> args = {program, "--settings", folder};
  if (!server.empty())
    args.push_back("--settings-server=" + server);
  args.push_back(Journal());
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    why = "no pipe";
    return -1;
  }
  const std::string errors = Scratch() + "/host.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const long long start = Arrivals::Now();
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    why = std::string("cannot start ") + program;
    return -1;
  }
  // "combo: N lines", then the N lines.
  std::string text;
  long long end = 0;
  int lines = -1, seen = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    if (end != 0)
      continue;
    text.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t at; end == 0 && (at = text.find('\n')) != std::string::npos;
         text.erase(0, at + 1)) {
      if (lines < 0 && text.compare(0, 7, "combo: ") == 0)
        lines = std::atoi(text.c_str() + 7);
      else if (lines >= 0 && ++seen == lines)
        end = Arrivals::Now();
    }
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || end == 0) {
    why = "zeq-host did not print its combo and end well (see " + errors + ")";
    return -1;
  }
  return static_cast<double>(end - start);
}

/// range(0) 1 for a fresh workstation on the server, 0 for a local start.
void Start(benchmark::State& state) {
  const bool fresh = state.range(0) != 0;
  if (!std::getenv("ZEQ_HOST_PROGRAM") || FreshConninfo().empty()) {
    state.SkipWithError("set ZEQ_HOST_PROGRAM to zeq-host and ZEQ_PG_FRESH_CONNINFO to another "
                        "role's connection string");
    return;
  }
  const std::string local = Scratch() + "/local";
  {
    // The server and the local folder hold the same history (the live
    // benchmarks write over the server's).
    auto seed = Backend("seed", FreshConninfo());
    SqliteBackend folder(
        local, [](const std::string&) {}, SqliteBackend::Options{5000, false});
    auto onServer = seed->Open(Repository);
    auto onDisk = folder.Open(Repository);
    ZEQPreferenceValues values;
    if (!onServer || !onDisk || !(*onServer)->Apply(WriteHistory(FreshEntries), values) ||
        !(*onDisk)->Apply(WriteHistory(FreshEntries), values)) {
      state.SkipWithError("cannot store the history");
      return;
    }
  }
  std::string why;
  for (auto _ : state) {
    std::vector<double> times;
    // The first start on each side sets the combo's flags; the timed ones
    // change nothing.
    for (int run = 0; run <= Starts; ++run) {
      std::string folder = local;
      if (fresh) {
        folder = Scratch() + "/fresh.XXXXXX";
        if (!mkdtemp(folder.data())) {
          state.SkipWithError("cannot make a settings folder");
          return;
        }
      }
      const double ns = TimeToCombo(folder, fresh ? FreshConninfo() : std::string(), why);
      if (fresh) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
      }
      if (ns < 0) {
        state.SkipWithError(why.c_str());
        return;
      }
      if (run > 0)
        times.push_back(ns);
    }
    state.SetIterationTime(Percentile(times, 0.5) / 1e9);
  }
}

/// The least a question to the server costs: one statement on an open
/// connection.
void RoundTrip(benchmark::State& state) {
  if (FreshConninfo().empty()) {
    state.SkipWithError("set ZEQ_PG_FRESH_CONNINFO");
    return;
  }
  PGconn* conn = PQconnectdb(FreshConninfo().c_str());
  for (auto _ : state)
    if (!Ok(PQexec(conn, "SELECT 1")))
      state.SkipWithError(PQerrorMessage(conn));
  PQfinish(conn);
}

/// The first login of a process and its first statement, in nanoseconds;
/// -1 when either failed. A process pays for more at its first login than
/// at later ones (the password exchange's own set-up), as a fresh
/// workstation does.
long long FirstLogin() {
  const long long start = Arrivals::Now();
  PGconn* conn = PQconnectdb(FreshConninfo().c_str());
  const bool ok = PQstatus(conn) == CONNECTION_OK && Ok(PQexec(conn, "SELECT 1"));
  const long long end = Arrivals::Now();
  PQfinish(conn);
  return ok ? end - start : -1;
}

/// What any fresh client pays before its first answer: its first login
/// and one statement, timed in a process of its own (this program, asked
/// for only that).
void LoginRoundTrip(benchmark::State& state) {
  if (FreshConninfo().empty()) {
    state.SkipWithError("set ZEQ_PG_FRESH_CONNINFO");
    return;
  }
  for (auto _ : state) {
    std::vector<double> times;
    for (int run = 0; run < Starts; ++run) {
      std::string self = "/proc/self/exe", mode = "--first-login";
      char* argv[] = {self.data(), mode.data(), nullptr};
      int out[2];
      pid_t pid = -1;
      if (pipe2(out, O_CLOEXEC) != 0) {
        state.SkipWithError("no pipe");
        return;
      }
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
      const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
      posix_spawn_file_actions_destroy(&actions);
      close(out[1]);
      std::string text;
      char buffer[64];
      for (ssize_t got; spawned == 0 && (got = read(out[0], buffer, sizeof buffer)) != 0;)
        if (got > 0)
          text.append(buffer, static_cast<std::size_t>(got));
        else if (errno != EINTR)
          break;
      close(out[0]);
      int status = 0;
      while (spawned == 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      const double ns = std::atof(text.c_str());
      if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || ns <= 0) {
        state.SkipWithError("the first login failed");
        return;
      }
      times.push_back(ns);
    }
    state.SetIterationTime(Percentile(times, 0.5) / 1e9);
  }
}
} // namespace

int main(int argc, char** argv) {
  const char* conninfo = std::getenv("ZEQ_PG_CONNINFO");
  const char* role = std::getenv("ZEQ_PG_ROLE");
  if (!conninfo || !*conninfo || !role || !*role) {
    std::fprintf(stderr, "server_benchmarks: set ZEQ_PG_CONNINFO and ZEQ_PG_ROLE "
                         "(bench/run-server-benchmarks.sh starts a private server)\n");
    return 1;
  }
  Conninfo() = conninfo;
  const char* fresh = std::getenv("ZEQ_PG_FRESH_CONNINFO");
  FreshConninfo() = fresh ? fresh : "";
  if (argc == 2 && std::string(argv[1]) == "--first-login") {
    const long long ns = FirstLogin();
    std::printf("%lld\n", ns);
    return ns < 0 ? 1 : 0;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/zeq-server-bench.XXXXXX";
  if (!mkdtemp(folder.data()))
    return 1;
  Scratch() = folder;
  Journal() = folder + "/combo.journal";
  if (FILE* journal = std::fopen(Journal().c_str(), "w")) {
    std::fputs("load\nstart\nwindow open doc\ncombo\nquit\n", journal);
    std::fclose(journal);
  }
  {
    // The schema made, and the repository's row, before anything is timed.
    auto backend = Backend("setup");
    auto storage = backend->Open(Repository);
    ZEQPreferenceValues values;
    if (!storage || !(*storage)->Apply(
                        [](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
                          stored["MRUName"] = ZEQPreferenceValue::OfText(ZEQUnicodeString(""));
                          changed.insert("MRUName");
                        },
                        values)) {
      std::fprintf(stderr, "server_benchmarks: the server cannot be used\n");
      return 1;
    }
  }
  std::vector<RatioLine> lines;
  for (int workstations : {2, 8, 32}) {
    for (int floor : {0, 1})
      benchmark::RegisterBenchmark(floor ? "live/floor" : "live/ours", Live)
          ->Args({workstations, floor})
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    const std::string suffix = "/" + std::to_string(workstations) + "/";
    lines.push_back({"commit to another's load, p50, " + std::to_string(workstations) +
                         " workstations / bare LISTEN and read",
                     "live/ours" + suffix + "0/iterations:1/manual_time",
                     "live/floor" + suffix + "1/iterations:1/manual_time", 2.0});
  }
  benchmark::RegisterBenchmark("save/ours/20", SaveOurs)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("save/raw/20", SaveRaw)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  lines.push_back({"20-entry save / lock and one upsert raw in one transaction",
                   "save/ours/20/real_time", "save/raw/20/real_time", 1.5});
  for (int fresh : {1, 0})
    benchmark::RegisterBenchmark(fresh ? "start/fresh" : "start/local", Start)
        ->Arg(fresh)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("roundtrip", RoundTrip)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("login", LoginRoundTrip)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  // A fresh workstation cannot ask anything before it has logged in: its
  // one round trip is a login's and a statement's. The bare statement on a
  // connection already made is shown beside it.
  lines.push_back({"fresh workstation's start to first combo, " + Count(FreshEntries) +
                       " entries / local start plus login and one round trip",
                   "start/fresh/1/iterations:1/manual_time",
                   "start/local/0/iterations:1/manual_time", 1.3, "", "", 0,
                   "login/iterations:1/manual_time"});
  lines.push_back({"the same / local start plus one round trip on an open connection",
                   "start/fresh/1/iterations:1/manual_time",
                   "start/local/0/iterations:1/manual_time", 0, "", "", 0, "roundtrip/real_time"});
  TimeCollector times;
  const bool ran = RunBenchmarks(argc, argv, times);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!ran)
    return 1;
  std::vector<std::string> missed = PrintRatioTable(times, lines);
  std::printf("\np99, the last repetition (target < 50 ms):\n");
  for (int workstations : {2, 8, 32})
    for (const char* side : {"ours", "floor"}) {
      const std::string name = std::string("live/") + side + "/" + std::to_string(workstations) +
                               "/" + (side[0] == 'o' ? "0" : "1") + "/iterations:1/manual_time";
      const double p99 = times.Counter(name, "p99_ms");
      const bool met = side[0] == 'f' || p99 < 50;
      if (!met)
        missed.push_back("live p99 < 50 ms, " + std::to_string(workstations) + " workstations");
      std::printf("  %-5s %2d workstations: %7.2f ms%s\n", side, workstations, p99,
                  met ? "" : "  MISSED");
    }
  return Verdict(times, missed);
}
