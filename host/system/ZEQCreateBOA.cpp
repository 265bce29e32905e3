// SPDX-License-Identifier: Apache-2.0
#include "ZEQCreateBOA.h"

#include "HostMonitor.h"
#include "ZEQBaseUnknown.h"

#include <cstdio>

namespace {
// The printed form of a null pointer under "%p" differs between C libraries, so null gets a fixed
// text.
std::string Address(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return p ? text : "(null)";
}
} // namespace

IUnknown* ToCreateBOA(ZEQBaseUnknown* host, ZEQBaseUnknown* outer, ZEQMetaClass* implementation,
                      const IID& iid, ZEQConstructionRoutine construct) {
  HostMonitor::Report("ToCreateBOA", [&] {
    return std::vector<std::string>{Address(host), Address(outer),
                                    implementation ? implementation->GetClassName() : "(null)",
                                    FormatGUID(iid)};
  });
  if (!construct || !implementation)
    return nullptr;
  ZEQBaseUnknown* object = construct();
  if (!object)
    return nullptr;
  // The construction's reference goes on every way out, an exception from
  // the object's own queries included; the interface's reference keeps it.
  struct ReleaseOnExit {
    ZEQBaseUnknown* object;
    ~ReleaseOnExit() { object->Release(); }
  } release{object};
  // Compares the meta-class itself, not its base chain, so an object of a derived class with its
  // own meta-class is turned away too.
  if (object->GetMetaObject() != implementation)
    return nullptr;
  // Attached before the query, so the object's FindInterface can already see its host and outer.
  if (!object->SetAdhesion(host, outer))
    return nullptr;
  void* result = nullptr;
  // A successful query raises the count from 1 to 2, and the guard then brings it back to 1 for
  // the caller. After a failure the guard takes it from 1 to 0 and the object is deleted.
  HRESULT rc = object->QueryInterface(iid, &result);
  return SUCCEEDED(rc) ? static_cast<IUnknown*>(result) : nullptr;
}
