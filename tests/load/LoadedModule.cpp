// SPDX-License-Identifier: Apache-2.0
#include "LoadedModule.h"

#include "ZEQFillDictionary.h"

#include <dlfcn.h>

#include <stdexcept>
#include <vector>

// Loads the library with dlopen, keeps the last module object that loading made known, and
// resolves exports by name through Symbol until Unload drops the handle. The destructor calls
// Unload as well, which returns at once if a test has already unloaded.
LoadedModule::LoadedModule() {
  handle_ = dlopen(ZEQ_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!handle_)
    throw std::runtime_error(std::string("cannot load the module: ") + dlerror());
  std::vector<ZEQOMModule*> modules = ZEQOMModule::TakeNewModules();
  module_ = modules.empty() ? nullptr : modules.back();
}

LoadedModule::~LoadedModule() {
  Unload();
}

void* LoadedModule::Symbol(const char* name) const {
  return dlsym(handle_, name);
}

LoadedModule::Creator LoadedModule::AddinCreator() const {
  return reinterpret_cast<Creator>(
      Symbol("CreateBOAZEQIAfrStatusBarAddinZEQPLMToolbarImpactAddin"));
}

LoadedModule::Factory LoadedModule::HeaderFactory() const {
  return reinterpret_cast<Factory>(Symbol("fctCreateZEQPLMToolbarImpactHeader"));
}

LoadedModule::Marker LoadedModule::MarkerFunction() const {
  return reinterpret_cast<Marker>(Symbol("VELMORAN_TESKA2_INTERNAL_ZEQImmToolbarImpact"));
}

bool LoadedModule::Unload() {
  if (!handle_)
    return true;
  // The dictionary entries hold function addresses inside the library, so they go before dlclose
  // can unmap it.
  if (module_)
    ZEQFillDictionary::Forget(module_);
  dlclose(handle_);
  handle_ = nullptr;
  module_ = nullptr;
  // RTLD_NOLOAD gives a handle only if the library is still resident; that handle is a reference
  // too and must be closed again.
  void* still = dlopen(ZEQ_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
  if (still) {
    dlclose(still);
    return false;
  }
  return true;
}
