// SPDX-License-Identifier: Apache-2.0
#include "ZEQBaseUnknown.h"

#include "HostMetaObject.h"
#include "HostMonitor.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

// Supplies the common base of host objects: interface lookup, class identity through meta-classes,
// allocation and adhesion records. Construction and destruction enter the object in HostMonitor's
// list and take it out. QueryInterface asks the virtual FindInterface for a pointer and adds the
// reference itself, so overrides return it uncounted. Adhesions live in a side table keyed by
// object address, and record_.adhered lets objects without one skip its lock.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ZEQBaseUnknown = {0x5a455100, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

std::string FormatGUID(const GUID& id) {
  // The text takes 36 characters and a terminator, so 40 is enough.
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
                id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

namespace {
struct Adhesion {
  ZEQBaseUnknown* host;
  ZEQBaseUnknown* outer;
};

struct Adhesions {
  std::mutex mutex;
  std::unordered_map<const ZEQBaseUnknown*, Adhesion> byObject;
};

Adhesions& AllAdhesions() {
  static Adhesions* all = new Adhesions; // objects may outlive statics
  return *all;
}

Adhesion AdhesionOf(const ZEQBaseUnknown* object) {
  Adhesions& all = AllAdhesions();
  std::lock_guard<std::mutex> lock(all.mutex);
  auto found = all.byObject.find(object);
  // Copied under the lock, as the entry may change or go once it is released.
  return found == all.byObject.end() ? Adhesion{nullptr, nullptr} : found->second;
}
} // namespace

ZEQBaseUnknown::ZEQBaseUnknown() {
  HostMonitor::Instance().ObjectCreated(record_);
}

ZEQBaseUnknown::~ZEQBaseUnknown() {
  // Without this the table would keep an entry for a dead address.
  if (record_.adhered) {
    Adhesions& all = AllAdhesions();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.byObject.erase(this);
  }
  HostMonitor::Instance().ObjectDestroyed(record_);
}

HRESULT ZEQBaseUnknown::QueryInterface(const IID& iid, void** out) {
  HostMonitor::Report("QueryInterface", [&] { return std::vector<std::string>{FormatGUID(iid)}; });
  if (!out)
    return E_FAIL;
  *out = FindInterface(iid);
  if (!*out)
    return E_NOINTERFACE;
  // Reached only when an interface was found, so a failed query owes no Release.
  AddRef();
  return S_OK;
}

// The end of the lookup chain: overrides test their own identifiers first, and null from here
// means unsupported.
void* ZEQBaseUnknown::FindInterface(const IID& iid) {
  if (iid == IID_IUnknown || iid == IID_ZEQBaseUnknown)
    return this;
  return nullptr;
}

// Matches just the two base names, case-sensitively, and passes them on to the query by
// identifier, which does the counting.
HRESULT ZEQBaseUnknown::QueryInterface(const char* interfaceName, void** out) {
  if (!out)
    return E_FAIL;
  *out = nullptr;
  if (!interfaceName)
    return E_NOINTERFACE;
  if (std::strcmp(interfaceName, "IUnknown") == 0)
    return QueryInterface(IID_IUnknown, out);
  if (std::strcmp(interfaceName, "ZEQBaseUnknown") == 0)
    return QueryInterface(IID_ZEQBaseUnknown, out);
  return E_NOINTERFACE;
}

ZEQMetaClass* ZEQBaseUnknown::GetMetaObject() const {
  return MetaObject();
}

ZEQClassIdentity ZEQBaseUnknown::GetClassIdentity() const {
  ZEQMetaClass* meta = GetMetaObject();
  return meta ? meta->GetClassIdentity() : 0;
}

int ZEQBaseUnknown::IsAKindOf(const char* className) const {
  ZEQMetaClass* meta = GetMetaObject();
  return meta ? meta->IsAKindOf(className) : 0;
}

void* ZEQBaseUnknown::GetImpl() {
  return this;
}

int ZEQBaseUnknown::ChangeComponentState(int, int) {
  return 0;
}

ZEQMetaClass* ZEQBaseUnknown::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  // The root class has no base, so a lambda giving null takes the place of the base function.
  return HostMetaObject(
      cache, "ZEQBaseUnknown", TypeOfClassImplementation, [] { return (ZEQMetaClass*)nullptr; },
      sizeof(ZEQBaseUnknown));
}

// Because this is noexcept, a null return makes the new expression yield null without running the
// constructor, so callers test the pointer instead of catching bad_alloc.
void* ZEQBaseUnknown::operator new(std::size_t size) noexcept {
  if (HostMonitor::Instance().AllocationFails())
    return nullptr;
  return std::malloc(size);
}

void ZEQBaseUnknown::operator delete(void* memory) noexcept {
  std::free(memory);
}

void* ZEQBaseUnknown::operator new(std::size_t size, std::align_val_t alignment) noexcept {
  if (HostMonitor::Instance().AllocationFails())
    return nullptr;
  const auto align = static_cast<std::size_t>(alignment);
  // Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at 64
  // become 163 / 64 * 64 = 128.
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}

void ZEQBaseUnknown::operator delete(void* memory, std::align_val_t) noexcept {
  std::free(memory);
}

bool ZEQBaseUnknown::SetAdhesion(ZEQBaseUnknown* host, ZEQBaseUnknown* outer) {
  Adhesions& all = AllAdhesions();
  std::lock_guard<std::mutex> lock(all.mutex);
  try {
    // Replaces an earlier entry and takes no reference to either object. The flag is set only
    // after this succeeds, so a false return leaves it as it was.
    all.byObject[this] = Adhesion{host, outer};
  } catch (const std::bad_alloc&) {
    return false;
  }
  record_.adhered = true;
  return true;
}

ZEQBaseUnknown* ZEQBaseUnknown::GetAdhesionHost() const {
  return record_.adhered ? AdhesionOf(this).host : nullptr;
}

ZEQBaseUnknown* ZEQBaseUnknown::GetAdhesionOuter() const {
  return record_.adhered ? AdhesionOf(this).outer : nullptr;
}
