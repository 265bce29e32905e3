// SPDX-License-Identifier: Apache-2.0
// The selection type filter of ZEQPLMToolbarImpactBottomToolbarHeader.
#include "ZEQIAdpType.h"
#include "ZEQIPLMComponent.h"
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"
#include "ZEQPLMTypeDescriptor.h"
#include "ZEQUnicodeString.h"

namespace {
// Judges a component by the modeler name of its type. CheckComponent fetches the type handle,
// reads the name through a descriptor and makes the simulation and prefix tests; only names that
// pass those reach the folder and library tests. It returns E_FAIL for a rejected name, 0 for an
// accepted one and 1 when there is no component or type to judge, so callers have to test for a
// negative result, not for nonzero.
bool Contains(const ZEQUnicodeString& name, const char* pattern) {
  return name.FindPosition(pattern, 0) >= 0;
}

// The first two names must match whole, the others anywhere: "Simulation Folder A" is caught,
// "Simulation Model" is not.
bool IsSimulation(const ZEQUnicodeString& name) {
  return name == "Simulation" || name == "SIMULATIONS" || Contains(name, "Simulation Activity") ||
         Contains(name, "Simulation Category") || Contains(name, "Simulation Document") ||
         Contains(name, "Simulation Folder");
}

bool IsFolder(const ZEQUnicodeString& name) {
  static const ZEQUnicodeString folderRoot("OPHFLD_FOLDER_ROOT");
  static const ZEQUnicodeString folderReference("OPHFLD_FOLDER_REF");
  return name == folderRoot || name == folderReference;
}

bool IsLibrary(const ZEQUnicodeString& name) {
  static const ZEQUnicodeString library("OPHCLG_LIBRARY");
  static const ZEQUnicodeString libraryClass("OPHCLG_CLASS");
  return name == library || name == libraryClass;
}

/// Releases the type handle on every way out, exceptions included.
class TypeHandle {
public:
  // Stays null until GetAdpType fills it in, and a null handle is not released.
  ZEQIAdpType* handle = nullptr;
  ~TypeHandle() {
    if (handle)
      handle->Release();
  }
};
} // namespace

int ZEQPLMToolbarImpactBottomToolbarHeader::CheckComponent(ZEQIPLMComponent*& component) {
  if (!component)
    return 1;
  TypeHandle type;
  component->GetAdpType(type.handle);
  if (!type.handle)
    return 1;

  int result = 0;
  {
    // The inner block ends the descriptor's life before `type` releases the handle it was made
    // from.
    ZEQPLMTypeDescriptor descriptor(type.handle);
    ZEQUnicodeString modelerName;
    descriptor.GetModelerName(modelerName);
    bool simulation = IsSimulation(modelerName);
    bool modelerPrefix = modelerName.FindPosition("ROQDEC", 0) == 0;
    if (simulation || modelerPrefix) {
      result = E_FAIL;
    } else {
      // Both tests are made, so the first call that gets here builds all
      // four constants, the folder ones first.
      bool folder = IsFolder(modelerName);
      bool library = IsLibrary(modelerName);
      if (folder || library)
        result = E_FAIL;
    }
  }
  return result;
}
