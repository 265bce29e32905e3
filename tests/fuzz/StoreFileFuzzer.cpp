// SPDX-License-Identifier: Apache-2.0
// libFuzzer target: any bytes as a host's preference file, mutated from a
// good one. The file goes through what a running host does with it: the
// watcher's look and take-in, a load, a save that writes a key already there
// and a new one, and the load of the next session. Each file must end read
// correctly (loaded, saved, whole by SQLite's full check and one row a key)
// or moved aside as damaged, once, and the session then starts empty.
//
// With ZEQ_STORE_FUZZ_SEEDS=FOLDER the fuzzer only writes good stores there,
// made through the storage as a session makes them, and exits: the corpus
// to start from.
//
// A file that does neither is a finding. Findings are printed, one line
// each the first time a kind is seen, with the input kept in
// store-finding-KIND (in the folder the fuzzer runs in), and counted at the
// end. With ZEQ_STORE_FUZZ_STRICT=1 in the environment (or built with
// -DZEQ_STORE_FUZZ_STRICT), a finding aborts the run as a fault does.
#include "PreferenceWatcher.h"
#include "SqlitePreferenceStorage.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const Name = "ROQImpactCombo";

void Empty(const std::string& folder) {
  DIR* entries = opendir(folder.c_str());
  if (!entries)
    return;
  while (const dirent* entry = readdir(entries))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      unlink((folder + "/" + entry->d_name).c_str());
  closedir(entries);
}

const std::string& Folder();

void RemoveFolder() {
  Empty(Folder());
  rmdir(Folder().c_str());
}

// A folder of the fuzzer's own, emptied before each input and removed at
// the end.
const std::string& Folder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zeq-store-fuzz-XXXXXX";
    if (!mkdtemp(path.data()))
      std::abort();
    return path;
  }();
  static const bool removed = std::atexit(RemoveFolder) == 0;
  (void)removed;
  return folder;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool Strict() {
#ifdef ZEQ_STORE_FUZZ_STRICT
  return true;
#else
  const char* strict = std::getenv("ZEQ_STORE_FUZZ_STRICT");
  return strict && std::strcmp(strict, "1") == 0;
#endif
}

std::map<std::string, long>& Findings() {
  static std::map<std::string, long> findings;
  return findings;
}

void PrintFindings() {
  for (const auto& finding : Findings())
    std::fprintf(stderr, "store findings: %s: %ld input(s)\n", finding.first.c_str(),
                 finding.second);
}

void Found(const std::string& kind, const std::string& detail, const std::uint8_t* data,
           std::size_t size) {
  if (Findings().empty())
    std::atexit(PrintFindings);
  if (Findings()[kind]++ == 0) {
    std::fprintf(stderr, "store finding: %s: %s\n", kind.c_str(), detail.c_str());
    if (FILE* kept = std::fopen(("store-finding-" + kind).c_str(), "wb")) {
      std::fwrite(data, 1, size, kept);
      std::fclose(kept);
    }
  }
  if (Strict())
    std::abort();
}

// What SQLite itself says of the file now, without the host: "ok" when its
// full check passes and no key has two rows (read without the key's index,
// which damage may have left short of rows).
std::string Verdict(const std::string& path) {
  sqlite3* db = nullptr;
  std::string verdict;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    verdict = "cannot open";
  } else {
    auto first = [db](const char* sql) {
      sqlite3_stmt* statement = nullptr;
      std::string text = "cannot run " + std::string(sql);
      if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* value = sqlite3_column_text(statement, 0);
        text = value ? reinterpret_cast<const char*>(value) : "";
      }
      sqlite3_finalize(statement);
      return text;
    };
    // First, as a save through an index short of a row makes the second.
    const std::string twice =
        first("SELECT key FROM preference NOT INDEXED GROUP BY key HAVING count(*) > 1");
    verdict = twice.rfind("cannot run", 0) != 0 ? "two rows under the key " + twice
                                                : first("PRAGMA integrity_check");
  }
  sqlite3_close(db);
  return verdict;
}

// A value a save writes, as the impact command writes its history.
ZEQPreferenceValue Text(const char* text) {
  return ZEQPreferenceValue::OfText(ZEQUnicodeString(text));
}

// A good store holding `values`, written by the storage, as the seed `name`.
void WriteSeed(const std::string& corpus, const std::string& name,
               const ZEQPreferenceValues& values) {
  const std::string& folder = Folder();
  Empty(folder);
  std::string warnings;
  std::unique_ptr<SqlitePreferenceStorage> storage = SqlitePreferenceStorage::Make(
      folder, Name, [&warnings](const std::string& line) { warnings += line; }, 0);
  ZEQPreferenceValues stored;
  const bool saved = storage->Apply(
      [&values](ZEQPreferenceValues& into, std::set<std::string>& changed) {
        for (const auto& value : values) {
          into[value.first] = value.second;
          changed.insert(value.first);
        }
      },
      stored);
  storage.reset();
  const std::string from = folder + "/" + Name + ".sqlite3";
  const std::string to = corpus + "/" + name;
  if (!saved || !warnings.empty() || rename(from.c_str(), to.c_str()) != 0) {
    std::fprintf(stderr, "cannot write the seed %s: %s\n", to.c_str(), warnings.c_str());
    std::exit(1);
  }
}

void WriteSeeds(const std::string& corpus) {
  WriteSeed(corpus, "keys.sqlite3",
            {{"MRUName", Text("Bolt")},
             {"LoadingStatus", ZEQPreferenceValue::OfIntegers({1})},
             {"PromptStatus", ZEQPreferenceValue::OfIntegers({1, 2, 3})}});
  // The history the demo's first session leaves, in the impact command's keys.
  ZEQPreferenceValues history = {
      {"MRUName", Text("Bolt/Shaft/Valve/Service manual")},
      {"MRUNameContextName", Text("Engine/-/-/-")},
      {"MRUNameContextUUID", Text("31b17da0-401b-500c-bcd3-1f9df6d95598/-/-/-")},
      {"MRUNameTYPE", Text("Part/Part/Part/MimeType:PDF")},
      {"MRUNameUUID", Text("4ced335d-8304-5ccd-8c01-abb8577b323c/0939c05c-e85c-5a69-aea7-"
                           "9bc24d46e8e3/67a4b7e3-d05f-5596-b056-963e564e057c/06c88cde-0aa2-"
                           "5aa4-840e-458cc0dbb8c8")},
      {"LoadingStatus", ZEQPreferenceValue::OfIntegers({1})},
      {"PromptStatus", ZEQPreferenceValue::OfIntegers({1})}};
  for (const char* group : {"MultiSelection", "NoHost"})
    for (const char* field : {"", "ContextName", "ContextUUID", "TYPE", "UUID"})
      history[std::string(group) + field] = Text("");
  WriteSeed(corpus, "history.sqlite3", history);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* seeds = std::getenv("ZEQ_STORE_FUZZ_SEEDS");
  if (seeds && *seeds) {
    WriteSeeds(seeds);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = Folder();
  Empty(folder);
  const std::string file = folder + "/" + Name + ".sqlite3";
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) || close(fd) != 0)
    std::abort();

  std::string warnings;
  const auto warn = [&warnings](const std::string& line) { warnings += line + "\n"; };
  {
    // A running host: its watcher looks and takes in, then it loads and saves.
    PreferenceWatcher watcher(file);
    std::unique_ptr<SqlitePreferenceStorage> storage =
        SqlitePreferenceStorage::Make(folder, Name, warn, 0);
    ZEQPreferenceValues values;
    watcher.Check();
    storage->Reload(values);
    const bool loaded = storage->Load(values);
    // The first key read is written again (an upsert of a key that is
    // there), and one more beside it.
    const std::string again = values.empty() ? std::string("MRUName") : values.begin()->first;
    const bool saved = storage->Apply(
        [&again](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
          stored[again] = Text("Engine(Bolt)");
          stored["MRUType"] = Text("Part");
          changed.insert(again);
          changed.insert("MRUType");
        },
        values);
    watcher.Check();
    const bool movedAside = Exists(file + ".damaged");
    if (!movedAside && !loaded)
      Found("not-read-not-moved", "load: " + storage->Failure(), data, size);
    else if (!saved)
      Found("not-saved", "save: " + storage->Failure(), data, size);
  }
  // The next session reads what the last one left, as it is.
  std::unique_ptr<SqlitePreferenceStorage> next =
      SqlitePreferenceStorage::Make(folder, Name, warn, 0);
  ZEQPreferenceValues values;
  const bool readNext = next->Load(values);
  if (Exists(file + ".damaged-2"))
    Found("moved-aside-twice", warnings, data, size);
  else if (!readNext)
    Found("next-session-not-read", next->Failure(), data, size);
  const std::string verdict = Verdict(file);
  if (verdict != "ok")
    Found(verdict.rfind("two rows", 0) == 0 ? "two-rows-under-one-key" : "left-failing-full-check",
          verdict, data, size);
  return 0;
}
