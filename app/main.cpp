// zeq-host: the host program that loads the impact toolbar module for real,
// replays journals against it or runs an interactive shell, and keeps the
// preferences in SQLite.
#include "CatalogLoader.h"
#include "CommandError.h"
#include "CommandLine.h"
#include "HostSession.h"
#include "IconListReader.h"
#include "JournalCommand.h"
#include "JournalReader.h"
#include "Shell.h"
#include "SqlitePreferenceStorage.h"
#include "TextEscaper.h"
#include "ZEQMsgCatalog.h"
#include "ZEQStaticIcons.h"
#include "ZEQSysPreferenceRepository.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef ZEQ_DEFAULT_RESOURCES
#error "ZEQ_DEFAULT_RESOURCES must name the project's resources folder"
#endif
#ifndef ZEQ_VERSION
#define ZEQ_VERSION "unknown"
#endif

namespace {
constexpr int UserError = 2;

void Warn(const std::string& text) {
  std::cerr << "zeq-host: warning: " << TextEscaper::EscapeControls(text) << '\n';
}

int Fail(const std::string& text) {
  std::cerr << "zeq-host: error: " << TextEscaper::EscapeControls(text) << '\n';
  return UserError;
}

std::string ProgramFolder() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return ".";
  std::string program(path, static_cast<std::size_t>(length));
  std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? "." : program.substr(0, slash);
}

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// --settings, else $ZEQ_SETTINGS_DIR, else $XDG_CONFIG_HOME/zeq-host, else
// ~/.config/zeq-host; empty when not even a home folder is known.
std::string SettingsFolder(const CommandLine& line) {
  if (!line.settings.empty())
    return line.settings;
  if (const char* folder = Variable("ZEQ_SETTINGS_DIR"))
    return folder;
  if (const char* config = Variable("XDG_CONFIG_HOME"); config && config[0] == '/')
    return std::string(config) + "/zeq-host";
  const char* home = Variable("HOME");
  if (!home) {
    const passwd* user = getpwuid(getuid());
    home = user && user->pw_dir && *user->pw_dir ? user->pw_dir : nullptr;
  }
  return home ? std::string(home) + "/.config/zeq-host" : std::string();
}

void InstallResources(const std::string& folder) {
  CatalogLoader loader(
      folder, [](const char* name) { return std::getenv(name); },
      [](const std::string& text) { Warn(text); });
  ZEQMsgCatalog::SetLoader(loader.AsLoader());
  const std::string list = folder + "/icons.list";
  for (const std::string& name : IconListReader::Read(list, Warn))
    if (!ZEQStaticIcons::Add(name))
      Warn(list + ": the icon name " + TextEscaper::Quote(name) + " is refused; it is left out");
}

void InstallStorage(const CommandLine& line) {
  if (line.memory)
    return;
  const std::string folder = SettingsFolder(line);
  if (folder.empty()) {
    Warn("no settings folder is known (set ZEQ_SETTINGS_DIR or HOME); preferences stay in memory");
    return;
  }
  ZEQSysPreferenceRepository::SetStorageFactory(
      [folder](const std::string& name) -> std::unique_ptr<ZEQPreferenceStorage> {
        return SqlitePreferenceStorage::Make(folder, name, Warn);
      });
}

// Replays the journals in one session. Every journal is read and checked
// first, so that a journal that is not text runs no line at all.
int Replay(HostSession& session, const std::vector<std::string>& paths) {
  std::vector<std::vector<JournalLine>> journals(paths.size());
  for (std::size_t j = 0; j < paths.size(); ++j) {
    JournalReader::Problem problem;
    if (!JournalReader::Read(paths[j], std::cin, journals[j], problem)) {
      std::string where = JournalReader::DisplayName(paths[j]);
      if (problem.line > 0)
        where += ":" + std::to_string(problem.line);
      std::cerr << TextEscaper::EscapeControls(where)
                << ": error: " << TextEscaper::EscapeControls(problem.message) << '\n';
      session.End();
      return UserError;
    }
  }
  for (std::size_t j = 0; j < paths.size(); ++j) {
    for (const JournalLine& line : journals[j]) {
      try {
        if (!session.Execute(JournalCommand::Parse(line.text)))
          return 0;
      } catch (const CommandError& error) {
        std::cout.flush();
        std::cerr << TextEscaper::EscapeControls(JournalReader::DisplayName(paths[j])) << ':'
                  << line.number << ": error: " << TextEscaper::EscapeControls(error.what())
                  << '\n';
        session.End();
        return UserError;
      }
    }
  }
  session.End();
  return 0;
}
} // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  CommandLine line;
  std::string error;
  if (!CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc), line, error)) {
    Fail(error);
    std::cerr << "Try 'zeq-host --help'.\n";
    return UserError;
  }
  if (line.help) {
    std::cout << CommandLine::Usage();
    return 0;
  }
  if (line.version) {
    std::cout << "zeq-host " << ZEQ_VERSION << '\n';
    return 0;
  }
  const std::string resources = line.resources.empty() ? ZEQ_DEFAULT_RESOURCES : line.resources;
  struct stat info;
  if (stat(resources.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return Fail("the resources folder " + resources + " does not exist");

  InstallStorage(line);
  InstallResources(resources);
  const std::string programFolder = ProgramFolder();
  HostSession::Options options;
  options.modulePath =
      line.module.empty() ? programFolder + "/libZEQImmToolbarImpact.so" : line.module;
  options.commandFolder = programFolder;

  try {
    HostSession session(options, std::cout, std::cerr);
    const bool terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    if (line.interactive || (line.journals.empty() && terminal)) {
      Shell::Style style;
      style.terminal = terminal;
      style.colour = terminal && isatty(STDERR_FILENO) && std::getenv("NO_COLOR") == nullptr;
      return Shell(session, std::cin, std::cout, std::cerr, style).Run();
    }
    return Replay(session, line.journals.empty() ? std::vector<std::string>{"-"} : line.journals);
  } catch (const std::exception& failure) {
    std::cerr << "zeq-host: internal error: " << failure.what() << '\n';
    return 1;
  }
}
