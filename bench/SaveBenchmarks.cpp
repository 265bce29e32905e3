// SPDX-License-Identifier: Apache-2.0
// A save of a 20-entry history (the five keys the impact command writes),
// through the repository and its SQLite storage, beside the least work that
// stores the same: BEGIN, five upserts through statements prepared once,
// COMMIT, on the same file with the same synchronous setting (FULL). Each
// iteration stores the other of two histories, so that every key changes.
// Both run on a file on the disk of the temporary files, where the commit's
// syncs take most of the time, and on one in memory (/dev/shm, when there is
// one), where they cost nothing and the rest of the work shows.
#include "BenchData.h"
#include "RatioTable.h"
#include "SqlitePreferenceStorage.h"
#include "ZEQSysPreferenceRepository.h"
#include "ZEQUnicodeString.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// Both sides use this size: MakeFolder seeds each small database with it and Texts builds the
// saved histories from it. The benchmark names in main spell the 20 out, so a change here has to
// be made there too.
constexpr int Entries = 20;
// The order has to match the list built in Texts: the loops below pair Keys[k] with the text at
// index k.
const char* const Keys[] = {"MRUName", "MRUNameTYPE", "MRUNameUUID", "MRUNameContextName",
                            "MRUNameContextUUID"};

/// The two histories' texts, key by key: the second one's entries in the
/// other order.
std::vector<std::string> Texts(bool reversed) {
  BenchData::History h = BenchData::MakeHistory(Entries);
  std::vector<std::string> texts = {h.names, h.types, h.uuids, h.contextNames, h.contextUuids};
  if (reversed)
    for (std::string& text : texts) {
      // Splitting at each slash and joining from the back turns "a/b/c" into "c/b/a".
      std::vector<std::string> parts;
      std::size_t start = 0;
      for (std::size_t slash; (slash = text.find('/', start)) != std::string::npos;
           start = slash + 1)
        parts.push_back(text.substr(start, slash - start));
      // No slash follows the last part, so the loop leaves it over. A text without any slash
      // becomes one part and comes back unchanged.
      parts.push_back(text.substr(start));
      text.clear();
      for (auto part = parts.rbegin(); part != parts.rend(); ++part)
        text += (text.empty() ? "" : "/") + *part;
    }
  return texts;
}

/// The folders the two sides run in: one on disk, one in memory.
std::vector<std::string>& Folders() {
  static std::vector<std::string> folders;
  return folders;
}

// Indexed like `parents` in main and like the first entries of Folders(): 0 is the folder for
// temporary files, 1 is /dev/shm.
const char* const Places[] = {"disk", "memory"};

// Times only the five writes and the save; the texts are converted and the repository is asked for
// before the loop. The argument is an index into Folders().
void HistorySave(benchmark::State& state) {
  const std::string folder = Folders()[static_cast<std::size_t>(state.range(0))];
  ZEQSysPreferenceRepository::ResetAll();
  // The factory is set before the repository is asked for, so that its storage is made in this
  // run's folder. The lambda holds its own copy of the path.
  ZEQSysPreferenceRepository::SetStorageFactory([folder](const std::string& name) {
    return SqlitePreferenceStorage::Make(folder, name, [](const std::string& warning) {
      std::fprintf(stderr, "save_benchmarks: %s\n", warning.c_str());
    });
  });
  ZEQSysPreferenceRepository* repository =
      ZEQSysPreferenceRepository::GetPreferenceRepository("ROQImpactCombo");
  std::vector<ZEQUnicodeString> histories[2];
  for (int h = 0; h < 2; ++h)
    for (const std::string& text : Texts(h == 1))
      histories[h].emplace_back(text.c_str());
  int turn = 0;
  for (auto _ : state) {
    // `turn` goes 1, 0, 1, 0, so a run's first save stores the reversed history and each later one
    // the opposite of the save before.
    const std::vector<ZEQUnicodeString>& history = histories[turn ^= 1];
    for (std::size_t k = 0; k < history.size(); ++k)
      repository->WritePreference(Keys[k], &history[k]);
    if (repository->SaveRepository(nullptr) != 1) {
      state.SkipWithError("the save failed");
      // SkipWithError only marks the run as failed; the break ends the loop, and the reset below
      // still happens.
      break;
    }
  }
  ZEQSysPreferenceRepository::ResetAll();
}

// Opens the database file that MakeFolder has already filled. It creates no table itself, so
// preparing the upsert fails if that file has none.
void RawUpserts(benchmark::State& state) {
  const std::string path =
      Folders()[static_cast<std::size_t>(state.range(0))] + "/ROQImpactCombo.sqlite3";
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  // The synchronous setting belongs to the connection and is not stored in the file, so it is set
  // here. The chain stops at the first call that fails, and all of it stays outside the timed
  // loop.
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db,
                         "INSERT INTO preference (key, text, integers) VALUES (?1, ?2, NULL)"
                         " ON CONFLICT (key) DO UPDATE SET text = excluded.text, integers = NULL",
                         -1, &upsert, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "BEGIN", -1, &begin, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
    return;
  }
  const std::vector<std::string> histories[2] = {Texts(false), Texts(true)};
  int turn = 0;
  for (auto _ : state) {
    const std::vector<std::string>& history = histories[turn ^= 1];
    bool done = sqlite3_step(begin) == SQLITE_DONE;
    // A statement must be reset before it can be bound or stepped again; resetting keeps it
    // prepared for the next iteration.
    sqlite3_reset(begin);
    for (std::size_t k = 0; done && k < history.size(); ++k) {
      // SQLITE_STATIC makes SQLite use the caller's bytes without copying them. That holds here
      // because the keys are literals and `histories` outlives every step.
      sqlite3_bind_text(upsert, 1, Keys[k], -1, SQLITE_STATIC);
      sqlite3_bind_text(upsert, 2, history[k].data(), static_cast<int>(history[k].size()),
                        SQLITE_STATIC);
      done = sqlite3_step(upsert) == SQLITE_DONE;
      sqlite3_reset(upsert);
    }
    // COMMIT is skipped once BEGIN or an upsert has failed. The loop then ends, and closing the
    // connection rolls back a transaction still open.
    done = done && sqlite3_step(commit) == SQLITE_DONE;
    sqlite3_reset(commit);
    if (!done) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
  }
  // Statements go before their connection: sqlite3_close refuses to close while any is still
  // unfinalized.
  sqlite3_finalize(upsert);
  sqlite3_finalize(begin);
  sqlite3_finalize(commit);
  sqlite3_close(db);
}

constexpr int LargeEntries = 100000;

/// The folder holding the large history.
std::string& LargeFolder() {
  static std::string folder;
  return folder;
}

// Each iteration is a whole session: open the repository, read the five texts, write a status flag
// and, when the argument is 1, save. The two variants differ only in that save, so their ratio
// shows what it adds.
void UnchangedSession(benchmark::State& state) {
  const bool save = state.range(0) == 1;
  const std::string folder = LargeFolder();
  for (auto _ : state) {
    // Resetting inside the loop puts the opening and reading of the history into every iteration's
    // time.
    ZEQSysPreferenceRepository::ResetAll();
    ZEQSysPreferenceRepository::SetOwnKeys({"LoadingStatus", "PromptStatus"});
    ZEQSysPreferenceRepository::SetStorageFactory([folder](const std::string& name) {
      return SqlitePreferenceStorage::Make(folder, name, [](const std::string& warning) {
        std::fprintf(stderr, "save_benchmarks: %s\n", warning.c_str());
      });
    });
    ZEQSysPreferenceRepository* repository =
        ZEQSysPreferenceRepository::GetPreferenceRepository("ROQImpactCombo");
    ZEQUnicodeString text;
    // The summed lengths also serve as a check: 0 means that none of the five keys gave any text,
    // and the run is reported as failed.
    std::size_t units = 0;
    for (const char* key : Keys)
      if (repository->ReadPreference(key, &text) == 1)
        units += static_cast<std::size_t>(text.GetLengthInChar());
    // MakeFolder stored this same 1 in the large history, so the write leaves the value as it was.
    const int loaded = 1;
    repository->WritePreference("LoadingStatus", &loaded, 1);
    if (units == 0 || (save && repository->SaveRepository(nullptr) != 1)) {
      state.SkipWithError("the history was not read or not saved");
      break;
    }
    benchmark::DoNotOptimize(units);
  }
  ZEQSysPreferenceRepository::ResetAll();
}

/// A folder of its own below `parent` holding an `entries`-long history
/// (the first save makes its table), with the combo's status flag set when
/// `loaded`; empty when it cannot be made.
std::string MakeFolder(const std::string& parent, int entries, bool loaded) {
  std::string pattern = parent + "/zeq-save-bench.XXXXXX";
  // mkdtemp replaces the six X's in place, so from here on `pattern` is the real path. The factory
  // below must copy it after this call.
  if (!mkdtemp(pattern.data()))
    return std::string();
  ZEQSysPreferenceRepository::SetStorageFactory([pattern](const std::string& name) {
    return SqlitePreferenceStorage::Make(pattern, name, [](const std::string&) {});
  });
  auto* repository = ZEQSysPreferenceRepository::GetPreferenceRepository("ROQImpactCombo");
  const int status = 1;
  const bool made = BenchData::WriteHistory(*repository, entries) &&
                    (!loaded || repository->WritePreference("LoadingStatus", &status, 1) == 1) &&
                    repository->SaveRepository(nullptr) == 1;
  // Reset before the folder may be removed, and before a later caller points the factory at
  // another folder.
  ZEQSysPreferenceRepository::ResetAll();
  if (!made) {
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return std::string();
  }
  return pattern;
}

} // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::vector<std::string> parents = {tmp && *tmp ? tmp : "/tmp"};
  if (std::filesystem::is_directory("/dev/shm"))
    parents.push_back("/dev/shm");
  std::vector<RatioLine> lines;
  for (std::size_t place = 0; place < parents.size(); ++place) {
    const std::string folder = MakeFolder(parents[place], Entries, false);
    if (folder.empty()) {
      std::fprintf(stderr, "save_benchmarks: cannot make a database below %s\n",
                   parents[place].c_str());
      return 1;
    }
    Folders().push_back(folder);
    const std::string history = std::string("save/history/20/") + Places[place];
    const std::string raw = std::string("save/raw-upserts/5/") + Places[place];
    const int argument = static_cast<int>(place);
    // Wall time is measured because waiting for a sync uses hardly any processor time.
    benchmark::RegisterBenchmark(history.c_str(), HistorySave)
        ->Arg(argument)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(raw.c_str(), RawUpserts)
        ->Arg(argument)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    // Google Benchmark appends the argument and "/real_time" to the registered name, giving
    // "save/history/20/disk/0/real_time". The table looks times up by that full name, so changing
    // Arg or UseRealTime means changing this suffix.
    const std::string suffix = "/" + std::to_string(argument) + "/real_time";
    lines.push_back(
        {std::string("20-entry history save / BEGIN, 5 upserts, COMMIT (") + Places[place] + ")",
         history + suffix, raw + suffix, 1.3});
  }
  LargeFolder() = MakeFolder(parents.front(), LargeEntries, true);
  if (LargeFolder().empty()) {
    std::fprintf(stderr, "save_benchmarks: cannot make a database below %s\n",
                 parents.front().c_str());
    return 1;
  }
  // Added only after the loop, so that the indices passed as arguments still mean disk and memory;
  // it is listed here for the removal below.
  Folders().push_back(LargeFolder());
  for (int save : {1, 0})
    benchmark::RegisterBenchmark(save ? "session/unchanged/saved" : "session/unchanged/unsaved",
                                 UnchangedSession)
        ->Arg(save)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  // With a limit of 1.1, a session taking 200 ms unsaved may take up to 220 ms saved.
  lines.push_back(
      {"session, unchanged " + Count(LargeEntries) + "-entry history: saved at quit / not saved",
       "session/unchanged/saved/1/real_time", "session/unchanged/unsaved/0/real_time", 1.1});
  TimeCollector times;
  const bool ran = RunBenchmarks(argc, argv, times);
  std::error_code ignored;
  // The folders are removed before `ran` is looked at, so rejected arguments leave none behind
  // either. Errors in removing them do not change the exit status.
  for (const std::string& folder : Folders())
    std::filesystem::remove_all(folder, ignored);
  if (!ran)
    return 1;
  return Verdict(times, PrintRatioTable(times, lines));
}
