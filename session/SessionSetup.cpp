// SPDX-License-Identifier: Apache-2.0
#include "SessionSetup.h"

#include "CatalogLoader.h"
#include "IconListReader.h"
#include "SqliteBackend.h"
#include "SqlitePreferenceStorage.h"
#include "TextEscaper.h"
#include "ToolIdentifiers.h"
#include "UserLanguages.h"
#include "ZEQMsgCatalog.h"
#include "ZEQStaticIcons.h"
#include "ZEQSysPreferenceRepository.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#if !defined(ZEQ_RESOURCES_FROM_PROGRAM) || !defined(ZEQ_MODULES_FROM_PROGRAM)
#error "ZEQ_RESOURCES_FROM_PROGRAM and ZEQ_MODULES_FROM_PROGRAM must be defined"
#endif

namespace {
// Finds the folders a session works with and installs its preference storage and resources for the
// whole process. Prepare takes the steps in order and throws CommandError at the first failure. A
// folder comes from the caller's choice, else from the environment, else from a default based on
// the home or the program's folder. Variable reads the environment for this and treats an empty
// value as unset, so that the next source is tried.
const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// $ZEQ_SETTINGS_WAIT_MS; -1 when it is not a number of milliseconds up to
// ten minutes.
int SettingsWait() {
  const char* text = Variable("ZEQ_SETTINGS_WAIT_MS");
  if (!text)
    return SqlitePreferenceStorage::DefaultWaitMilliseconds;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old error would look like one of its
  // own.
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // The whole text must be the number: "500" gives 500, while "500ms" leaves `end` at the "m" and
  // gives -1. Both 0 and 600000 are accepted.
  if (errno || *end || end == text || value < 0 || value > 600000)
    return -1;
  return static_cast<int>(value);
}

// $ZEQ_SETTINGS_WATCH: "poll" looks at the files once a second instead of
// being notified (for file systems whose changes do not all reach inotify).
bool SettingsPolled() {
  const char* text = Variable("ZEQ_SETTINGS_WATCH");
  return text && std::strcmp(text, "poll") == 0;
}

// SettingsPolled takes any word but "poll" as a wish to be notified, so a misspelt value has to be
// caught here. Unset is valid and means notify.
bool SettingsWatchValid() {
  const char* text = Variable("ZEQ_SETTINGS_WATCH");
  return !text || std::strcmp(text, "poll") == 0 || std::strcmp(text, "notify") == 0;
}

// The hook every preference storage calls while it waits for a lock.
StoreWaitProgress::Hook& WaitHook() {
  // One hook for the process, made at first use, so it can be set before or after the storage is
  // installed.
  static StoreWaitProgress::Hook hook;
  return hook;
}

// A folder of the installation, found from the program's own, without its
// "bin/..": no link lies in between, as the program's folder is read from
// /proc, so the shorter path, the one messages show, is the same folder.
std::string Shortest(const std::string& folder) {
  // Works on the text alone, without looking at the disk: "/opt/zeq/bin/../share" becomes
  // "/opt/zeq/share".
  return std::filesystem::path(folder).lexically_normal().string();
}
} // namespace

const char* SessionSetup::VersionNotice() {
  return "Copyright (C) 2026 The ZEQImmToolbarImpact developers.\n"
         "License Apache-2.0: Apache License, Version 2.0\n"
         "<https://www.apache.org/licenses/LICENSE-2.0>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

// The checks come before what they protect: the resources folder must exist before any storage is
// installed, and the settings must pass CheckStorage before InstallStorage uses them.
SessionSetup::Prepared SessionSetup::Prepare(const Choice& choice, const Warn& warn) {
  Prepared prepared;
  // Where the resources and the modules lie as seen from the program's
  // folder: the build tree and an installed prefix are laid out alike.
  const std::string programFolder = ProgramFolder();
  prepared.resources =
      ResourcesFolder(choice.resources, programFolder + "/" ZEQ_RESOURCES_FROM_PROGRAM);
  struct stat info;
  if (stat(prepared.resources.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    throw CommandError("the resources folder " + prepared.resources + " does not exist");
  prepared.settings = choice.memory ? std::string() : SettingsFolder(choice.settings);
  // A session in memory skips the check as well, so bad ZEQ_SETTINGS_ values do not stop it.
  if (!choice.memory) {
    if (const Expected<void> usable = CheckStorage(prepared.settings); !usable)
      throw CommandError(usable.Error());
    prepared.options.storage = InstallStorage(prepared.settings, warn);
  }
  if (const Expected<void> installed = InstallResources(prepared.resources, warn); !installed)
    throw CommandError(installed.Error());
  prepared.options.commandFolders =
      ModuleFolders(programFolder, programFolder + "/" ZEQ_MODULES_FROM_PROGRAM);
  prepared.options.modulePath = ModulePath(choice.module, prepared.options.commandFolders);
  return prepared;
}

// Checks the settings without making anything. A folder that does not exist yet is fine, so the
// walk goes up to the nearest path that does exist and judges that one.
Expected<void> SessionSetup::CheckStorage(const std::string& folder) {
  if (SettingsWait() < 0)
    return Failure{"ZEQ_SETTINGS_WAIT_MS must be a number of milliseconds from 0 to 600000"};
  if (!SettingsWatchValid())
    return Failure{"ZEQ_SETTINGS_WATCH must be notify or poll"};
  if (folder.empty())
    return {};
  std::string path = folder;
  while (true) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
      std::string problem;
      // Only the settings folder itself must be readable and searchable. Writing is not asked for,
      // so a read-only folder passes.
      if (!S_ISDIR(info.st_mode))
        problem = path == folder ? "it is not a folder" : path + " is not a folder";
      else if (path == folder && access(path.c_str(), R_OK | X_OK) != 0)
        problem = std::strerror(errno);
      if (problem.empty())
        return {};
      return Failure{"cannot use the settings folder " + folder + ": " + problem};
    }
    // Only a missing path sends the walk upwards; any other error, such as a denied search, is
    // reported at once.
    if (errno != ENOENT)
      return Failure{"cannot use the settings folder " + folder + ": " + std::strerror(errno)};
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
      return {}; // the current folder is above it
    // For "/zeq" the part before the slash is empty, so "/" is named outright. That always exists
    // and ends the walk, while a relative "a/b" goes to "a" and then leaves the loop above.
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
}

std::vector<std::string> SessionSetup::Languages() {
  return UserLanguages::FromEnvironment();
}

// The folder of the running program, whatever the current folder or the name it was started by;
// "." when the link cannot be read.
std::string SessionSetup::ProgramFolder() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return ".";
  // readlink writes no terminating NUL, so the length it returns sets the end of the text.
  std::string program(path, static_cast<std::size_t>(length));
  std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? "." : program.substr(0, slash);
}

std::string SessionSetup::SettingsFolder(const std::string& given) {
  if (!given.empty())
    return given;
  if (const char* folder = Variable("ZEQ_SETTINGS_DIR"))
    return folder;
  // A relative value is passed over, as the XDG base directory specification asks; it would change
  // with the current folder.
  if (const char* config = Variable("XDG_CONFIG_HOME"); config && config[0] == '/')
    return std::string(config) + "/zeq-host";
  const char* home = Variable("HOME");
  if (!home) {
    // Without HOME, the user database may still know the home folder.
    const passwd* user = getpwuid(getuid());
    home = user && user->pw_dir && *user->pw_dir ? user->pw_dir : nullptr;
  }
  // Empty means that no folder is known: CheckStorage lets it pass, and InstallStorage warns and
  // keeps preferences in memory.
  return home ? std::string(home) + "/.config/zeq-host" : std::string();
}

std::string SessionSetup::ResourcesFolder(const std::string& given, const std::string& standard) {
  if (!given.empty())
    return given;
  if (const char* folder = Variable("ZEQ_RESOURCES_DIR"))
    return folder;
  // Only the standard folder is shortened. One that a user names may hold links, where dropping
  // "x/.." could lead elsewhere.
  return Shortest(standard);
}

// Lists the folders in search order: those of ZEQ_MODULE_PATH, the installed one, then the
// program's own. The last two are always there, so ModulePath can rely on front().
std::vector<std::string> SessionSetup::ModuleFolders(const std::string& programFolder,
                                                     const std::string& installed) {
  std::vector<std::string> folders;
  if (const char* path = Variable("ZEQ_MODULE_PATH")) {
    std::string list = path;
    for (std::size_t start = 0; start <= list.size();) {
      // A missing ':' gives npos, which min turns into the end of the list. Empty parts are
      // dropped: ":/a::/b" gives "/a" and "/b".
      std::size_t end = std::min(list.find(':', start), list.size());
      if (end > start)
        folders.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  folders.push_back(Shortest(installed));
  folders.push_back(programFolder);
  return folders;
}

std::string SessionSetup::ModulePath(const std::string& module,
                                     const std::vector<std::string>& folders) {
  const std::string name = module.empty() ? ToolIdentifiers::Module : module;
  // A name with a slash is a path already, so it is neither searched for nor given "lib" and
  // ".so".
  if (name.find('/') != std::string::npos)
    return name;
  const std::string file = "lib" + name + ".so";
  for (const std::string& folder : folders)
    if (access((folder + "/" + file).c_str(), F_OK) == 0)
      return folder + "/" + file;
  // Found nowhere, the module still gets a path, in the folder searched first. Callers must not
  // take the result as proof that the file exists.
  return folders.front() + "/" + file;
}

std::shared_ptr<PreferenceBackend> SessionSetup::InstallStorage(const std::string& folder,
                                                                const Warn& warn) {
  if (folder.empty()) {
    warn("no settings folder is known (set ZEQ_SETTINGS_DIR or HOME); preferences stay in memory");
    return nullptr;
  }
  // A wait of -1 marks a bad setting, which CheckStorage refuses in Prepare; max keeps it from
  // reaching the backend on any other way here.
  auto backend = std::make_shared<SqliteBackend>(
      folder, warn, SqliteBackend::Options{std::max(SettingsWait(), 0), SettingsPolled()});
  // The hook is looked up at each call, so one set later still takes effect. With none set the
  // answer is true, which goes on waiting; false cancels the wait.
  backend->SetWaitHook([](const StoreWaitProgress& progress) {
    const StoreWaitProgress::Hook& hook = WaitHook();
    return !hook || hook(progress);
  });
  // The factory holds its own share of the backend, which therefore lives on even if the caller
  // drops the returned pointer.
  ZEQSysPreferenceRepository::SetStorageFactory(
      [backend](const std::string& name) -> std::unique_ptr<ZEQPreferenceStorage> {
        // The repository refuses such names before; none is made for one.
        Expected<std::unique_ptr<ZEQPreferenceStorage>> opened = backend->Open(name);
        return opened ? std::move(*opened) : nullptr;
      });
  // The combo's status flags tell what this process's combo holds; another
  // process's values of them say nothing about it.
  ZEQSysPreferenceRepository::SetOwnKeys({"LoadingStatus", "PromptStatus"});
  return backend;
}

// Replaces the hook for storages already open too; an empty one restores plain waiting.
void SessionSetup::SetPreferenceWaitHook(StoreWaitProgress::Hook hook) {
  WaitHook() = std::move(hook);
}

// An icon list that cannot be read fails the whole step, but a single refused name only gives a
// warning and the rest are still added.
Expected<void> SessionSetup::InstallResources(const std::string& folder, const Warn& warn) {
  CatalogLoader loader(
      folder, [](const char* name) { return std::getenv(name); }, warn);
  ZEQMsgCatalog::SetLoader(loader.AsLoader());
  const std::string list = folder + "/icons.list";
  std::vector<std::string> names;
  std::string problem;
  if (!IconListReader::Read(list, names, problem, warn))
    return Failure{problem};
  for (const std::string& name : names)
    if (!ZEQStaticIcons::Add(name))
      warn(list + ": the icon name " + TextEscaper::Quote(name) + " is refused; it is left out");
  return {};
}
