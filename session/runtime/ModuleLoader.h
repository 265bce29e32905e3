// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_MODULE_LOADER_H
#define ZEQ_HOST_MODULE_LOADER_H

#include "Expected.h"

#include <string>

class ZEQOMModule;

/// Loads a module library as the host does: dlopen, each required export
/// resolved, the module object that the library's static initialisation made
/// known taken, and its registration table run. A library that fails any
/// step is closed again and never takes the host down.
class ModuleLoader {
public:
  /// The exports every module must have.
  static const char* const RequiredExports[3];

  ModuleLoader() = default;
  ~ModuleLoader();
  ModuleLoader(const ModuleLoader&) = delete;
  ModuleLoader& operator=(const ModuleLoader&) = delete;

  /// Loads `path`. A failure names the path and what failed (no such file,
  /// not a library, a missing symbol, no module object, a malformed or
  /// refused registration); nothing stays loaded then. Also a failure while
  /// a module is loaded.
  Expected<void> Load(const std::string& path);

  bool IsLoaded() const { return handle_ != nullptr; }
  ZEQOMModule* Module() const { return module_; }

  /// Forgets the module's dictionary entries, then closes the library. The
  /// caller has destroyed every object the module made. Nothing when none is
  /// loaded.
  void Unload();

private:
  void* handle_ = nullptr;
  ZEQOMModule* module_ = nullptr;
};

#endif
