#include "ZEQCreateBOA.h"

#include "HostMonitor.h"
#include "ZEQBaseUnknown.h"

#include <cstdio>

namespace {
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
  if (object->GetMetaObject() != implementation) {
    object->Release();
    return nullptr;
  }
  object->SetAdhesion(host, outer);
  void* result = nullptr;
  HRESULT rc = object->QueryInterface(iid, &result);
  object->Release(); // the interface's reference keeps it alive
  return SUCCEEDED(rc) ? static_cast<IUnknown*>(result) : nullptr;
}
