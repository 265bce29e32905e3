// SPDX-License-Identifier: Apache-2.0
#include "ZEQMetaClass.h"

#include "HostMonitor.h"
#include "om_guard.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <map>

namespace {
// Atomic because fct_RetrieveMetaObject reads it before taking the guard.
std::atomic<bool> refuseMetaObjects{false};

struct MetaClassRegistry {
  std::deque<ZEQMetaClass> classes; // stable addresses, never freed
  std::map<std::string, ZEQMetaClass*> byName;
};

MetaClassRegistry& Registry() {
  // Never destroyed, which keeps meta-class pointers cached by modules valid even during process
  // exit.
  static MetaClassRegistry* registry = new MetaClassRegistry;
  return *registry;
}

std::string Text(const char* s) { return s ? s : "(null)"; }
} // namespace

// Null texts are stored as empty ones, since a std::string cannot be built from a null pointer.
ZEQMetaClass::ZEQMetaClass(const char* className, ENUMTypeOfClass kind, ZEQMetaClass* base,
                           const char* lateType, const char* frameworkName, std::uint64_t size,
                           ZEQClassIdentity identity)
    : className_(className ? className : ""), kind_(kind), base_(base),
      lateType_(lateType ? lateType : ""), frameworkName_(frameworkName ? frameworkName : ""),
      size_(size), identity_(identity) {}

int ZEQMetaClass::IsAKindOf(const char* className) const {
  if (!className)
    return 0;
  // Starts with the class itself and follows the bases until one is null, comparing names by text.
  for (const ZEQMetaClass* meta = this; meta; meta = meta->base_)
    if (meta->className_ == className)
      return 1;
  return 0;
}

ZEQMetaClass* fct_RetrieveMetaObject(const char* className, ENUMTypeOfClass kind,
                                     ZEQMetaClass* base, const char* lateType,
                                     const char* frameworkName, std::uint64_t size) {
  HostMonitor::Report("fct_RetrieveMetaObject", [&] {
    return std::vector<std::string>{Text(className),
                                    std::to_string(static_cast<int>(kind)),
                                    base ? base->GetClassName() : "(null)",
                                    Text(lateType),
                                    Text(frameworkName),
                                    std::to_string(size)};
  });
  // A null name has to stop here, because the lookup below would build a string from it. While
  // refusal is set, names already registered get null as well.
  if (!className || refuseMetaObjects.load())
    return nullptr;
  // Held across both lookup and insertion, so two threads asking for the same new name cannot each
  // create a meta-class.
  om_guard guard;
  MetaClassRegistry& registry = Registry();
  auto found = registry.byName.find(className);
  // The name alone decides: a kind, base or size that differs from the first request's is ignored.
  if (found != registry.byName.end())
    return found->second;
  // The first class gets 1, the second 2, and so on. Classes are never removed, so no identity is
  // used twice, and 0 stays free to mean "no meta-class".
  ZEQClassIdentity identity = registry.classes.size() + 1;
  registry.classes.emplace_back(className, kind, base, lateType, frameworkName, size, identity);
  ZEQMetaClass* meta = &registry.classes.back();
  registry.byName.emplace(className, meta);
  return meta;
}

void ZEQRefuseMetaObjects(bool refuse) { refuseMetaObjects.store(refuse); }
