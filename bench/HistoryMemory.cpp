// SPDX-License-Identifier: Apache-2.0
// Peak memory of zeq-host reading a large history from SQLite, beside the
// database file's size: the history (five keys, as the impact command writes
// them) is stored through the host's own SQLite storage, then a session with
// the module places it in the combo (and, in a second session, prints it)
// and a session without the module reads and prints the repository; given
// zeq-desktop, a desktop session shows the combo in its first frame. Each
// session runs as a child process, whose peak resident size the kernel
// reports. Exits 1 when a session fails or a target is missed.
//   history_memory ZEQ-HOST ENTRIES [ZEQ-DESKTOP]
// Or only stores such a history in FOLDER, for other benchmarks to read:
//   history_memory --store FOLDER ENTRIES
#include "BenchData.h"
#include "SqlitePreferenceStorage.h"
#include "ZEQSysPreferenceRepository.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool StoreHistory(const std::string& folder, int entries) {
  ZEQSysPreferenceRepository::SetStorageFactory([folder](const std::string& name) {
    return SqlitePreferenceStorage::Make(folder, name, [](const std::string& warning) {
      std::fprintf(stderr, "history_memory: %s\n", warning.c_str());
    });
  });
  ZEQSysPreferenceRepository* repository =
      ZEQSysPreferenceRepository::GetPreferenceRepository("ROQImpactCombo");
  if (!repository)
    return false;
  if (!BenchData::WriteHistory(*repository, entries))
    return false;
  const bool saved = repository->SaveRepository(nullptr) == 1;
  ZEQSysPreferenceRepository::ResetAll();
  return saved;
}

/// Runs `host` on `journal`, standard output to `output`; the peak resident
/// size in KiB, or -1 when the session failed.
long PeakOfSession(const std::string& host, const std::string& folder, const std::string& journal,
                   const std::string& output, const std::string& screenshot = std::string()) {
  pid_t child = fork();
  if (child < 0)
    return -1;
  if (child == 0) {
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0)
      _exit(127);
    if (screenshot.empty())
      execl(host.c_str(), host.c_str(), "--settings", folder.c_str(), journal.c_str(),
            static_cast<char*>(nullptr));
    else
      execl(host.c_str(), host.c_str(), "--settings", folder.c_str(), "--journal", journal.c_str(),
            "--screenshot", screenshot.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--store") {
    if (StoreHistory(argv[2], std::atoi(argv[3])))
      return 0;
    std::fprintf(stderr, "history_memory: the history could not be stored in %s\n", argv[2]);
    return 1;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: history_memory ZEQ-HOST ENTRIES [ZEQ-DESKTOP]\n");
    return 2;
  }
  const std::string desktop = argc == 4 ? argv[3] : "";
  const std::string host = argv[1];
  const int entries = std::atoi(argv[2]);
  char pattern[] = "/tmp/zeq-history-memory-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("history_memory: mkdtemp");
    return 1;
  }
  const std::string folder = pattern;
  struct Cleanup {
    std::string folder;
    ~Cleanup() { std::filesystem::remove_all(folder); }
  } cleanup{folder};

  if (!StoreHistory(folder, entries)) {
    std::fprintf(stderr, "history_memory: the history could not be stored in %s\n", folder.c_str());
    return 1;
  }
  const auto fileBytes = std::filesystem::file_size(folder + "/ROQImpactCombo.sqlite3");
  // The history placed in the combo, and then printed: the same session
  // without the print holds what placing it takes, and the print proves it
  // placed every line.
  std::ofstream(folder + "/placed.journal") << "load\nstart\nwindow open A.doc\nquit\n";
  std::ofstream(folder + "/with.journal") << "load\nstart\nwindow open A.doc\ncombo\nquit\n";
  std::ofstream(folder + "/without.journal") << "window open A.doc\nprefs show\nquit\n";
  const long placed =
      PeakOfSession(host, folder, folder + "/placed.journal", folder + "/placed.out");
  const long with = PeakOfSession(host, folder, folder + "/with.journal", folder + "/with.out");
  const std::string combo = FirstLine(folder + "/with.out");
  const long without =
      PeakOfSession(host, folder, folder + "/without.journal", folder + "/without.out");
  // The window shows the combo: the journal does not print it as well.
  const long shown = desktop.empty()
                         ? 0
                         : PeakOfSession(desktop, folder, folder + "/placed.journal",
                                         folder + "/desktop.out", folder + "/shown.png");
  if (placed < 0 || with < 0 || without < 0 || shown < 0) {
    std::fprintf(stderr, "history_memory: a session failed\n");
    return 1;
  }
  const double mib = 1024.0 * 1024.0;
  const auto file = static_cast<double>(fileBytes);
  std::printf("\nhistory of %d entries (5 keys) read from SQLite: database file %.1f MiB\n",
              entries, file / mib);
  const double most = 1.6; // times the file
  std::vector<std::string> missed;
  auto row = [&](const std::string& what, long peak, bool target) {
    const double times = static_cast<double>(peak) * 1024.0 / file;
    std::printf("  %s: peak %.1f MiB, %.2f x the file", what.c_str(),
                static_cast<double>(peak) / 1024.0, times);
    if (target) {
      std::printf(" (target <= %.1f: %s)", most, times <= most ? "met" : "MISSED");
      if (times > most)
        missed.push_back("peak memory, " + what);
    }
    std::printf("\n");
  };
  row("zeq-host with the module, placed in the combo", placed, true);
  row("zeq-host, the same, then printed (" + combo + ")", with, true);
  row("zeq-host without the module, the repository read and shown", without, false);
  if (!desktop.empty())
    row("zeq-desktop, the combo placed and its first frame drawn", shown, true);
  for (const std::string& measure : missed)
    std::printf("MISSED: %s\n", measure.c_str());
  return missed.empty() ? 0 : 1;
}
