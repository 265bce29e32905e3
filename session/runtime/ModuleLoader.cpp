// SPDX-License-Identifier: Apache-2.0
#include "ModuleLoader.h"

#include "ZEQFillDictionary.h"
#include "ZEQOMModule.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>

// Brings a module library in through steps that can each refuse it, and takes it out again. Load
// collects the module objects announced during dlopen, checks the exports, the marker's answer and
// the number of modules, then runs the registrations. The handle and module are stored only after
// the last step, so a refused library never counts as loaded. Both ways out forget the dictionary
// entries before closing the library.
const char* const ModuleLoader::RequiredExports[3] = {
    "CreateBOAZEQIAfrStatusBarAddinZEQPLMToolbarImpactAddin",
    "fctCreateZEQPLMToolbarImpactHeader",
    "VELMORAN_TESKA2_INTERNAL_ZEQImmToolbarImpact",
};

namespace {
// dlerror's text without the path it starts with, which the caller names.
std::string LoaderReason(const std::string& path) {
  const char* text = dlerror();
  std::string reason = text ? text : "unknown reason";
  // For "/a.so" the first 7 characters are compared with "/a.so: "; a text that starts otherwise
  // is kept whole.
  if (reason.compare(0, path.size() + 2, path + ": ") == 0)
    reason.erase(0, path.size() + 2);
  return reason;
}
} // namespace

ModuleLoader::~ModuleLoader() {
  Unload();
}

Expected<void> ModuleLoader::Load(const std::string& path) {
  const std::string library = "the module library " + path;
  if (handle_)
    return Failure{"a module is already loaded"};
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
    return Failure{library + ": " +
                   (errno == ENOENT ? std::string("no such file") : std::strerror(errno))};
  if (S_ISDIR(info.st_mode))
    return Failure{library + " is a folder"};
  ZEQOMModule::TakeNewModules(); // stale ones belong to no library of ours
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
    return Failure{library + " cannot be loaded: " + LoaderReason(path)};
  // Taken straight after dlopen, while the list holds just what this library announced.
  std::vector<ZEQOMModule*> modules = ZEQOMModule::TakeNewModules();
  auto fail = [&](const std::string& why) {
    // Done before dlclose, while the module objects are still mapped.
    for (ZEQOMModule* module : modules)
      ZEQFillDictionary::Forget(module);
    dlclose(handle);
    return Failure{library + " " + why};
  };
  for (const char* symbol : RequiredExports)
    if (!dlsym(handle, symbol))
      return fail(std::string("does not export ") + symbol);
  using Marker = int (*)();
  // The loop above has shown that this symbol resolves, so the marker must stay at place 2 of
  // RequiredExports.
  auto marker = reinterpret_cast<Marker>(dlsym(handle, RequiredExports[2]));
  int answer = marker();
  if (answer != 1)
    return fail(std::string("answers ") + std::to_string(answer) + " from " + RequiredExports[2] +
                ", not 1");
  // Also what makes front() valid below.
  if (modules.size() != 1)
    return fail("made " + std::to_string(modules.size()) +
                " module objects known when loaded, not one");
  // The last refusal may stem from an earlier load, so only a text that differs from it counts
  // against this library.
  const std::string refusalBefore = ZEQFillDictionary::LastRefusal();
  if (modules.front()->RunRegistrations() < 0)
    return fail("has a malformed registration table (it must start and end with a null marker)");
  const std::string refusal = ZEQFillDictionary::LastRefusal();
  if (refusal != refusalBefore && !refusal.empty())
    return fail("made a registration the dictionary refused: " + refusal);
  handle_ = handle;
  module_ = modules.front();
  return {};
}

void ModuleLoader::Unload() {
  if (!handle_)
    return;
  if (module_)
    ZEQFillDictionary::Forget(module_);
  dlclose(handle_);
  handle_ = nullptr;
  module_ = nullptr;
}
