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

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Where the resources and the modules lie as seen from the program's folder:
// the build tree and an installed prefix are laid out alike.
#if !defined(ZEQ_RESOURCES_FROM_PROGRAM) || !defined(ZEQ_MODULES_FROM_PROGRAM)
#error "ZEQ_RESOURCES_FROM_PROGRAM and ZEQ_MODULES_FROM_PROGRAM must be defined"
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

// --resources, else $ZEQ_RESOURCES_DIR, else beside the program.
std::string ResourcesFolder(const CommandLine& line, const std::string& programFolder) {
  if (!line.resources.empty())
    return line.resources;
  if (const char* folder = Variable("ZEQ_RESOURCES_DIR"))
    return folder;
  return programFolder + "/" ZEQ_RESOURCES_FROM_PROGRAM;
}

// The folders of $ZEQ_MODULE_PATH, then the modules folder of the
// installation, then the program's own folder (the build tree).
std::vector<std::string> ModuleFolders(const std::string& programFolder) {
  std::vector<std::string> folders;
  if (const char* path = Variable("ZEQ_MODULE_PATH")) {
    std::string list = path;
    for (std::size_t start = 0; start <= list.size();) {
      std::size_t end = std::min(list.find(':', start), list.size());
      if (end > start)
        folders.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  folders.push_back(programFolder + "/" ZEQ_MODULES_FROM_PROGRAM);
  folders.push_back(programFolder);
  return folders;
}

// --module PATH (with a slash) as given; a NAME, or the impact module by
// default, as libNAME.so in the first module folder that holds it. When
// none does, the path in the first folder, which `load` then reports.
std::string ModulePath(const CommandLine& line, const std::vector<std::string>& folders) {
  const std::string& name = line.module.empty() ? "ZEQImmToolbarImpact" : line.module;
  if (name.find('/') != std::string::npos)
    return name;
  const std::string file = "lib" + name + ".so";
  for (const std::string& folder : folders)
    if (access((folder + "/" + file).c_str(), F_OK) == 0)
      return folder + "/" + file;
  return folders.front() + "/" + file;
}

// Colours for a person at a terminal: --color=always or never decides;
// otherwise both outputs must be terminals, NO_COLOR unset or empty, and the
// terminal not a dumb one.
bool UseColour(const CommandLine& line) {
  if (line.colour != CommandLine::Colour::Auto)
    return line.colour == CommandLine::Colour::Always;
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) && isatty(STDERR_FILENO) && !Variable("NO_COLOR") &&
         !(term && std::string(term) == "dumb");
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
// With `echo`, each command line is printed as "+ LINE" before what it prints.
int Replay(HostSession& session, const std::vector<std::string>& paths, bool echo) {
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
        JournalCommand command = JournalCommand::Parse(line.text);
        if (echo && !command.IsEmpty())
          std::cout << "+ " << TextEscaper::EscapeControls(line.text) << '\n';
        if (!session.Execute(command))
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
  const std::string programFolder = ProgramFolder();
  const std::string resources = ResourcesFolder(line, programFolder);
  struct stat info;
  if (stat(resources.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return Fail("the resources folder " + resources + " does not exist");

  InstallStorage(line);
  InstallResources(resources);
  HostSession::Options options;
  options.commandFolders = ModuleFolders(programFolder);
  options.modulePath = ModulePath(line, options.commandFolders);

  try {
    HostSession session(options, std::cout, std::cerr);
    const bool terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    if (line.interactive || (line.journals.empty() && terminal)) {
      Shell::Style style;
      style.terminal = terminal;
      style.colour = UseColour(line);
      return Shell(session, std::cin, std::cout, std::cerr, style).Run();
    }
    return Replay(session, line.journals.empty() ? std::vector<std::string>{"-"} : line.journals,
                  line.echo);
  } catch (const std::exception& failure) {
    std::cerr << "zeq-host: internal error: " << failure.what() << '\n';
    return 1;
  }
}
