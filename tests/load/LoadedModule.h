// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TESTS_LOADED_MODULE_H
#define ZEQ_TESTS_LOADED_MODULE_H

#include "ZEQOMModule.h"

#include <string>

class IUnknown;
class ZEQBaseUnknown;

/// The module library loaded with dlopen, as a host loads it: a fresh copy
/// of its static state each time. Unloading forgets its dictionary entries
/// first and checks that the library really left the process.
class LoadedModule {
public:
  using Creator = IUnknown* (*)(ZEQBaseUnknown*, ZEQBaseUnknown*);
  using Factory = void* (*)(void*);
  using Marker = int (*)();

  LoadedModule();
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  /// The module object its static initialisation made known, or null.
  ZEQOMModule* Module() const { return module_; }
  /// Runs the registration table; the number of functions run.
  int Register() { return module_->RunRegistrations(); }

  void* Symbol(const char* name) const;
  Creator AddinCreator() const;
  Factory HeaderFactory() const;
  Marker MarkerFunction() const;

  /// Unloads now; true when the library left the process.
  bool Unload();

private:
  void* handle_ = nullptr;
  ZEQOMModule* module_ = nullptr;
};

#endif
