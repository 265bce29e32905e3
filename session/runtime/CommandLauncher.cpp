// SPDX-License-Identifier: Apache-2.0
#include "CommandLauncher.h"

#include <algorithm>

#include <dlfcn.h>
#include <unistd.h>

namespace {
// With '/' and '.' refused, the name stays a single part of the path that Start builds.
bool IsPlainName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Plain function for the library to call back; sink must be the address of the Report that Start
// passes along with it.
void Forward(void* sink, int kind, const char* text) {
  (*static_cast<const CommandLauncher::Report*>(sink))(kind, text ? text : "");
}
} // namespace

CommandLauncher::~CommandLauncher() {
  UnloadAll();
}

bool CommandLauncher::Start(const std::string& library, const std::string& commandClass,
                            const ZEQCommandInput& input, const Report& report,
                            std::string& error) {
  if (!IsPlainName(library)) {
    error = "the command library name \"" + library + "\" is not a plain name";
    return false;
  }
  // Inserts a null handle on first use. A failed load has to erase it again, or UnloadAll would
  // pass null to dlclose.
  void*& handle = libraries_[library];
  const std::string file = "/lib" + library + ".so";
  // When no folder holds the file, the first folder's path is used, so that the error names a
  // place that was tried.
  std::string path = folders_.empty() ? "." + file : folders_.front() + file;
  for (const std::string& folder : folders_)
    if (access((folder + file).c_str(), F_OK) == 0) {
      path = folder + file;
      break;
    }
  if (!handle) {
    // Kept mapped after dlclose: a preference change the library made may still
    // be waiting for a save when the session unloads it.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
      // Read right after the failure, as dlerror gives the latest loader error and clears it.
      const char* why = dlerror();
      libraries_.erase(library);
      error = "cannot load the command library " + path + ": " + (why ? why : "unknown reason");
      return false;
    }
  }
  auto find = reinterpret_cast<ZEQFindCommandFunction>(dlsym(handle, ZEQ_COMMAND_LIBRARY_ENTRY));
  if (!find) {
    error = "the command library " + path + " does not export " + ZEQ_COMMAND_LIBRARY_ENTRY;
    return false;
  }
  ZEQCommandStart start = find(commandClass.c_str());
  if (!start) {
    error = "the command library " + path + " has no command class \"" + commandClass + "\"";
    return false;
  }
  std::string failure;
  // Errors are held back from report, and the last one becomes the text of error if the command
  // fails. This object is on the stack, so the sink is good only until Start returns.
  Report collect = [&](int kind, const std::string& text) {
    if (kind == ZEQCommandError)
      failure = text;
    else
      report(kind, text);
  };
  if (start(&input, &Forward, &collect) < 0) {
    error = failure.empty() ? "the command " + commandClass + " failed" : failure;
    return false;
  }
  return true;
}

void CommandLauncher::UnloadAll() {
  for (auto& entry : libraries_)
    dlclose(entry.second);
  libraries_.clear();
}
