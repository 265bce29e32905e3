// SPDX-License-Identifier: Apache-2.0
// How soon a running host shows what another process records in the shared
// history, and what watching costs while nothing happens.
//
//   live_history_bench latency ZEQ-HOST [COMMITS] [REPETITIONS]
//     With 2, 8 and 16 zeq-host processes waiting (`wait line`) on one
//     settings folder, this process commits an entry to the history COMMITS
//     times; the latency of each watcher is from the commit to its printing
//     the combo that holds the entry. The floor is the same number
//     of bare watchers (this program's `bare` mode), on the same commits. The
//     two alternate, REPETITIONS times.
//   live_history_bench idle SECONDS PROGRAM ARGS...
//     The CPU time PROGRAM (started with ARGS) takes while it sits idle for
//     SECONDS, as a share of one core.
//   live_history_bench bare FILE
//     The floor's watcher: the least a watcher can do to show what another
//     process recorded. On the same notification, confirmed by
//     `PRAGMA data_version`, it reads the two stored texts the combo shows
//     (names and types) on a connection kept open, with a statement kept
//     prepared, and prints one line per entry.
#include "PreferenceWatcher.h"
#include "SqlitePreferenceStorage.h"
#include "ZEQString.h"
#include "ZEQUnicodeString.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

/// A child process with its standard input and output on pipes.
struct Child {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  std::string read; // what it printed so far

  Child(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e)
      env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& entry : env)
      envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
      throw std::runtime_error("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    in = input[1];
    out = output[0];
  }
  ~Child() {
    if (in >= 0)
      close(in);
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0)
      close(out);
  }
  void Send(const std::string& text) const {
    if (write(in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      throw std::runtime_error("a watcher has gone");
  }
  /// Reads what is there; false at the end.
  bool ReadSome() {
    char buffer[65536];
    const ssize_t got = ::read(out, buffer, sizeof buffer);
    if (got <= 0)
      return false;
    read.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  /// How many times `mark` was printed so far. What was looked at once is
  /// not looked at again: the time this takes counts in the latencies.
  std::size_t Count(const std::string& mark) {
    auto& [from, count] = marks[mark];
    for (std::size_t at = read.find(mark, from); at != std::string::npos;
         at = read.find(mark, at + 1)) {
      ++count;
      from = at + 1;
    }
    if (read.size() >= mark.size())
      from = std::max(from, read.size() - mark.size() + 1);
    return count;
  }
  std::map<std::string, std::pair<std::size_t, std::size_t>> marks; // looked at up to, count
};

/// Reads the children until each has printed `mark` `count` times; the
/// moment each got there goes to `when`.
void ReadUntil(std::vector<Child*>& children, const std::string& mark, std::size_t count,
               std::vector<Clock::time_point>& when) {
  when.assign(children.size(), Clock::time_point());
  std::size_t done = 0;
  for (std::size_t i = 0; i < children.size(); ++i)
    if (children[i]->Count(mark) >= count) {
      when[i] = Clock::now();
      ++done;
    }
  while (done < children.size()) {
    std::vector<pollfd> fds;
    for (Child* child : children)
      fds.push_back({child->out, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 30000) <= 0)
      throw std::runtime_error("the watchers stayed silent for 30 s");
    const Clock::time_point now = Clock::now();
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (!fds[i].revents || when[i] != Clock::time_point())
        continue;
      if (!children[i]->ReadSome())
        throw std::runtime_error("a watcher ended");
      if (children[i]->Count(mark) >= count) {
        when[i] = now;
        ++done;
      }
    }
  }
}

/// Appends `name` to the five history keys, as the impact command records
/// an entry (at most 20 kept).
void Commit(SqlitePreferenceStorage& storage, const std::string& name) {
  ZEQPreferenceValues values;
  const bool done = storage.Apply(
      [&](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
        const std::pair<const char*, std::string> fields[] = {{"MRUName", name},
                                                              {"MRUNameTYPE", "Part"},
                                                              {"MRUNameUUID", "u" + name},
                                                              {"MRUNameContextName", "-"},
                                                              {"MRUNameContextUUID", "-"}};
        for (const auto& field : fields) {
          std::string list;
          auto found = stored.find(field.first);
          if (found != stored.end())
            list = found->second.text.ConvertToString().Std();
          std::vector<std::string> entries;
          std::istringstream pieces(list);
          for (std::string piece; std::getline(pieces, piece, '/');)
            entries.push_back(piece);
          entries.push_back(field.second);
          if (entries.size() > 20)
            entries.erase(entries.begin());
          std::string joined;
          for (const std::string& entry : entries)
            joined += (joined.empty() ? "" : "/") + entry;
          stored[field.first] = ZEQPreferenceValue::OfText(ZEQUnicodeString(joined.c_str()));
          changed.insert(field.first);
        }
      },
      values);
  if (!done)
    throw std::runtime_error("the commit failed: " + storage.Failure());
}

struct Percentiles {
  double p50 = 0, p99 = 0;
};

Percentiles Of(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) {
    const std::size_t i = static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1));
    return samples[i];
  };
  return {at(0.50), at(0.99)};
}

/// One set of `count` watchers on a fresh folder, `commits` commits; every
/// watcher's latency of every commit, in milliseconds.
std::vector<double> Measure(bool bare, const std::string& self, const std::string& host, int count,
                            int commits, const std::string& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all); // the user's own
  auto storage = SqlitePreferenceStorage::Make(folder, "ROQImpactCombo", [](const std::string& w) {
    std::cerr << "warning: " << w << '\n';
  });
  Commit(*storage, "seed"); // the file exists before the watchers start
  // The latencies count from the moment the commit is made, while the
  // committer still holds the hosts' lock: what it does after (letting go,
  // telling so, its own bookkeeping) is part of what a watcher waits for.
  Clock::time_point committed;
  storage->SetSettled([&] { committed = Clock::now(); });
  const std::string file = folder + "/ROQImpactCombo.sqlite3";
  std::vector<std::unique_ptr<Child>> owned;
  std::vector<Child*> children;
  for (int i = 0; i < count; ++i) {
    if (bare)
      owned.push_back(std::make_unique<Child>(std::vector<std::string>{self, "bare", file},
                                              std::vector<std::string>{}));
    else
      owned.push_back(std::make_unique<Child>(
          std::vector<std::string>{host, "-i", "--settings", folder}, std::vector<std::string>{}));
    children.push_back(owned.back().get());
  }
  const std::string mark = bare ? "history: " : "combo: ";
  std::vector<Clock::time_point> when;
  if (bare) {
    ReadUntil(children, "ready\n", 1, when);
  } else {
    for (Child* child : children)
      child->Send("load\nstart\nwindow open doc\ncombo\n");
    ReadUntil(children, mark, 1, when);
  }
  std::vector<double> latencies;
  for (int k = 0; k < commits; ++k) {
    const std::string name = "e" + std::to_string(k);
    if (!bare)
      for (Child* child : children)
        child->Send("wait line " + name + " timeout=30\ncombo\n");
    // Every watcher is idle in its wait when the commit comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Commit(*storage, name);
    ReadUntil(children, mark, static_cast<std::size_t>(k + (bare ? 1 : 2)), when);
    for (const Clock::time_point& shown : when)
      latencies.push_back(std::chrono::duration<double, std::milli>(shown - committed).count());
  }
  return latencies;
}

int Latency(const std::string& self, const std::string& host, int commits, int repetitions) {
  char pattern[] = "/tmp/zeq-live-bench.XXXXXX";
  if (!mkdtemp(pattern))
    throw std::runtime_error("cannot make a folder");
  const std::string scratch = pattern;
  std::printf("%-9s %-22s %-22s %-20s %-20s %s\n", "watchers", "floor p50 / p99 (ms)",
              "zeq-host p50 / p99", "p50 ratio (spread)", "p99 ratio (spread)",
              "targets: p50 ratio <= 2, p99 ratio <= 3");
  std::vector<std::string> missed;
  for (int count : {2, 8, 16}) {
    std::vector<double> floor, live, p50s, p99s;
    for (int r = 0; r < repetitions; ++r) {
      const auto f = Measure(true, self, host, count, commits, scratch + "/settings");
      const auto h = Measure(false, self, host, count, commits, scratch + "/settings");
      p50s.push_back(Of(h).p50 / Of(f).p50);
      p99s.push_back(Of(h).p99 / Of(f).p99);
      floor.insert(floor.end(), f.begin(), f.end());
      live.insert(live.end(), h.begin(), h.end());
    }
    const Percentiles pf = Of(floor), ph = Of(live);
    // Each ratio is that of the percentiles over every repetition, its
    // spread the lowest and highest of the repetitions' own.
    auto ratio = [](double of, double floorOf, const std::vector<double>& each, char* text,
                    std::size_t size) {
      const auto [low, high] = std::minmax_element(each.begin(), each.end());
      std::snprintf(text, size, "%.2f (%.2f-%.2f)", of / floorOf, *low, *high);
      return of / floorOf;
    };
    char p50[64], p99[64];
    const double r50 = ratio(ph.p50, pf.p50, p50s, p50, sizeof p50);
    const double r99 = ratio(ph.p99, pf.p99, p99s, p99, sizeof p99);
    const bool met = r50 <= 2 && r99 <= 3;
    std::printf("%-9d %8.3f / %-11.3f %8.3f / %-11.3f %-20s %-20s %s\n", count, pf.p50, pf.p99,
                ph.p50, ph.p99, p50, p99, met ? "met" : "MISSED");
    if (r50 > 2)
      missed.push_back("live history, " + std::to_string(count) + " watchers: p50 ratio");
    if (r99 > 3)
      missed.push_back("live history, " + std::to_string(count) + " watchers: p99 ratio");
  }
  std::filesystem::remove_all(scratch);
  for (const std::string& measure : missed)
    std::printf("MISSED: %s\n", measure.c_str());
  return missed.empty() ? 0 : 1;
}

/// The CPU time `pid` has used, in nanoseconds.
double CpuNanoseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double onCpu = 0;
  in >> onCpu;
  return onCpu;
}

int Idle(int seconds, const std::vector<std::string>& command) {
  Child child(command, {});
  // Started and settled: what it does at start is not idling.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double before = CpuNanoseconds(child.pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double after = CpuNanoseconds(child.pid);
  if (kill(child.pid, 0) != 0)
    throw std::runtime_error("the program ended while idle");
  const double share = (after - before) / (seconds * 1e9) * 100;
  std::printf("%.4f%% of a core over %d s (%.1f ms of CPU)%s\n", share, seconds,
              (after - before) / 1e6, share < 0.1 ? "" : "  MISSED: target under 0.1%");
  if (share >= 0.1)
    std::printf("MISSED: idle zeq-host watching the history\n");
  return share < 0.1 ? 0 : 1;
}

/// Prints the history as the combo lists it, the last entry first, each with
/// its type as icon.
void PrintHistory(const std::string& names, const std::string& types, std::string& out) {
  std::vector<std::pair<std::size_t, std::size_t>> typeAt; // start, length
  for (std::size_t at = 0; at <= types.size();) {
    const std::size_t end = std::min(types.find('/', at), types.size());
    typeAt.emplace_back(at, end - at);
    at = end + 1;
  }
  std::vector<std::pair<std::size_t, std::size_t>> nameAt;
  for (std::size_t at = 0; !names.empty() && at <= names.size();) {
    const std::size_t end = std::min(names.find('/', at), names.size());
    nameAt.emplace_back(at, end - at);
    at = end + 1;
  }
  out = "history: " + std::to_string(nameAt.size()) + " lines\n";
  for (std::size_t i = nameAt.size(); i-- > 0;) {
    out += "  \"";
    out.append(names, nameAt[i].first, nameAt[i].second);
    out += "\" icon=\"";
    if (i < typeAt.size())
      out.append(types, typeAt[i].first, typeAt[i].second);
    out += "\"\n";
  }
}

int Bare(const std::string& file) {
  PreferenceWatcher watcher(file);
  watcher.Check();
  sqlite3* db = nullptr;
  sqlite3_stmt* rows = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_busy_timeout(db, 1000) != SQLITE_OK ||
      sqlite3_prepare_v2(db,
                         "SELECT key, text FROM preference WHERE key IN ('MRUName', 'MRUNameTYPE')",
                         -1, &rows, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("cannot read ") + file + ": " + sqlite3_errmsg(db));
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  std::string names, types, out;
  for (;;) {
    if (!watcher.Wait(-1))
      continue;
    names.clear();
    types.clear();
    int rc;
    while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
      const char* key = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
      const std::size_t bytes = static_cast<std::size_t>(sqlite3_column_bytes(rows, 1));
      (std::strcmp(key, "MRUName") == 0 ? names : types).assign(text ? text : "", bytes);
    }
    sqlite3_reset(rows);
    if (rc != SQLITE_DONE)
      throw std::runtime_error(std::string("cannot read ") + file + ": " + sqlite3_errmsg(db));
    PrintHistory(names, types, out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }
}
} // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "bare" && argc == 3)
      return Bare(argv[2]);
    if (mode == "latency" && argc >= 3)
      return Latency(argv[0], argv[2], argc > 3 ? std::atoi(argv[3]) : 100,
                     argc > 4 ? std::atoi(argv[4]) : 3);
    if (mode == "idle" && argc >= 4)
      return Idle(std::atoi(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
    std::cerr << "usage: live_history_bench latency ZEQ-HOST [COMMITS] [REPETITIONS]\n"
                 "       live_history_bench idle SECONDS PROGRAM ARGS...\n"
                 "       live_history_bench bare FILE\n";
    return 2;
  } catch (const std::exception& failure) {
    std::cerr << "live_history_bench: " << failure.what() << '\n';
    return 1;
  }
}
