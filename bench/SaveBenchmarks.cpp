// SPDX-License-Identifier: Apache-2.0
// A save of a 20-entry history (the five keys the impact command writes),
// through the repository and its SQLite storage, beside the least work that
// stores the same: BEGIN, five upserts through statements prepared once,
// COMMIT, on the same file with the same synchronous setting (FULL). Each
// iteration stores the other of two histories, so that every key changes.
#include "BenchData.h"
#include "RatioTable.h"
#include "SqlitePreferenceStorage.h"
#include "ZEQSysPreferenceRepository.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int Entries = 20;
const char* const Keys[] = {"MRUName", "MRUNameTYPE", "MRUNameUUID", "MRUNameContextName",
                            "MRUNameContextUUID"};

/// The two histories' texts, key by key: the second one's entries in the
/// other order.
std::vector<std::string> Texts(bool reversed) {
  BenchData::History h = BenchData::MakeHistory(Entries);
  std::vector<std::string> texts = {h.names, h.types, h.uuids, h.contextNames, h.contextUuids};
  if (reversed)
    for (std::string& text : texts) {
      std::vector<std::string> parts;
      std::size_t start = 0;
      for (std::size_t slash; (slash = text.find('/', start)) != std::string::npos;
           start = slash + 1)
        parts.push_back(text.substr(start, slash - start));
      parts.push_back(text.substr(start));
      text.clear();
      for (auto part = parts.rbegin(); part != parts.rend(); ++part)
        text += (text.empty() ? "" : "/") + *part;
    }
  return texts;
}

std::string& Folder() {
  static std::string folder;
  return folder;
}

void HistorySave(benchmark::State& state) {
  const std::string folder = Folder();
  ZEQSysPreferenceRepository::ResetAll();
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
    const std::vector<ZEQUnicodeString>& history = histories[turn ^= 1];
    for (std::size_t k = 0; k < history.size(); ++k)
      repository->WritePreference(Keys[k], &history[k]);
    if (repository->SaveRepository(nullptr) != 1) {
      state.SkipWithError("the save failed");
      break;
    }
  }
  ZEQSysPreferenceRepository::ResetAll();
}

void RawUpserts(benchmark::State& state) {
  const std::string path = Folder() + "/ROQImpactCombo.sqlite3";
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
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
    sqlite3_reset(begin);
    for (std::size_t k = 0; done && k < history.size(); ++k) {
      sqlite3_bind_text(upsert, 1, Keys[k], -1, SQLITE_STATIC);
      sqlite3_bind_text(upsert, 2, history[k].data(), static_cast<int>(history[k].size()),
                        SQLITE_STATIC);
      done = sqlite3_step(upsert) == SQLITE_DONE;
      sqlite3_reset(upsert);
    }
    done = done && sqlite3_step(commit) == SQLITE_DONE;
    sqlite3_reset(commit);
    if (!done) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
  }
  sqlite3_finalize(upsert);
  sqlite3_finalize(begin);
  sqlite3_finalize(commit);
  sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv) {
  // A folder of its own on the disk the machine's temporary files are on,
  // so that the commits wait for that disk as a user's would.
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zeq-save-bench.XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("save_benchmarks: mkdtemp");
    return 1;
  }
  Folder() = pattern;
  // The table exists before either side runs: the first save makes it.
  {
    ZEQSysPreferenceRepository::SetStorageFactory([](const std::string& name) {
      return SqlitePreferenceStorage::Make(Folder(), name, [](const std::string&) {});
    });
    auto* repository = ZEQSysPreferenceRepository::GetPreferenceRepository("ROQImpactCombo");
    const bool made =
        BenchData::WriteHistory(*repository, Entries) && repository->SaveRepository(nullptr) == 1;
    ZEQSysPreferenceRepository::ResetAll();
    if (!made) {
      std::fprintf(stderr, "save_benchmarks: cannot make the database in %s\n", pattern.c_str());
      return 1;
    }
  }
  benchmark::RegisterBenchmark("save/history/20", HistorySave)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("save/raw-upserts/5", RawUpserts)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  TimeCollector times;
  const bool ran = RunBenchmarks(argc, argv, times);
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  if (!ran)
    return 1;
  const int missed =
      PrintRatioTable(times, {{"save of a 20-entry history / BEGIN, 5 upserts, COMMIT",
                               "save/history/20/real_time", "save/raw-upserts/5/real_time", 1.3}});
  std::printf("\n%d target(s) missed\n", missed);
  for (const std::string& failure : times.Failures())
    std::printf("FAILED: %s\n", failure.c_str());
  return times.Failures().empty() ? 0 : 1;
}
