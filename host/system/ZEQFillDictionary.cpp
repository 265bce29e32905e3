// SPDX-License-Identifier: Apache-2.0
#include "ZEQFillDictionary.h"

#include "HostMonitor.h"
#include "ZEQMetaClass.h"
#include "ZEQOMModule.h"

#include <cstring>
#include <list>
#include <map>
#include <mutex>

namespace {
// Carries the module that made the entry, so that Forget can find it again.
struct FactoryEntry {
  ZEQClassFactory factory;
  ZEQOMModule* module;
};

struct Dictionary {
  std::mutex mutex;
  std::map<std::string, FactoryEntry> factories;
  // A list, so that entries handed out by FindImplementation stay put while
  // other modules register.
  std::list<ZEQFillDictionary::Implementation> implementations;
  // Written by each refusal and left alone by successful registrations, so it can describe an
  // older call than the latest one. Clear empties it.
  std::string lastRefusal;
};

Dictionary& TheDictionary() {
  // Created on first use and never destroyed, so static initialisers and code running at process
  // exit can both reach it.
  static Dictionary* dictionary = new Dictionary;
  return *dictionary;
}

std::string Pointer(const void* p) { return p ? "set" : "null"; }
} // namespace

bool ZEQFillDictionary::Register(const char* className, ZEQClassFactory factory) {
  HostMonitor::Report("ZEQFillDictionary::Register", [&] {
    return std::vector<std::string>{className ? className : "(null)",
                                    Pointer(reinterpret_cast<const void*>(factory))};
  });
  Dictionary& d = TheDictionary();
  // Taken after the monitor's report, so the mutex is not held while the monitor runs. It is not
  // recursive: nothing called below may enter the dictionary again.
  std::lock_guard<std::mutex> lock(d.mutex);
  // An empty name is refused in the same way as a null one.
  if (!className || !*className || !factory) {
    d.lastRefusal = "a class factory entry without a class name or a factory";
    return false;
  }
  auto found = d.factories.find(className);
  if (found != d.factories.end()) {
    // The existing entry keeps its module tag, so it goes when the module that entered it first is
    // forgotten, even if another module entered the same pair later.
    if (found->second.factory == factory)
      return true;
    d.lastRefusal = std::string("class \"") + className + "\" already has another factory";
    return false;
  }
  // Registering() is null outside ZEQOMModule::RunRegistrations. An entry made then carries no
  // module and stays through Forget of any real module.
  d.factories.emplace(className, FactoryEntry{factory, ZEQOMModule::Registering()});
  return true;
}

bool ZEQFillDictionary::Register(ZEQMetaClass* implementation, ZEQMetaClass* interfaceClass,
                                 ZEQImplementationCreator creator, ZEQImplementationQuery query,
                                 int flags) {
  HostMonitor::Report("ZEQFillDictionary::Register", [&] {
    return std::vector<std::string>{
        implementation ? implementation->GetClassName() : "(null)",
        interfaceClass ? interfaceClass->GetClassName() : "(null)",
        Pointer(reinterpret_cast<const void*>(creator)),
        Pointer(reinterpret_cast<const void*>(query)), std::to_string(flags)};
  });
  Dictionary& d = TheDictionary();
  std::lock_guard<std::mutex> lock(d.mutex);
  if (!implementation || !interfaceClass || !creator) {
    d.lastRefusal = "an implementation entry without meta-classes or a creator";
    return false;
  }
  // One creator is allowed for each pair of interface and late type. If class A with late type
  // "Part" implements an interface, class B with late type "Part" is refused for it, while a class
  // with late type "Product" is accepted.
  for (const Implementation& entry : d.implementations) {
    if (entry.interfaceClass != interfaceClass ||
        std::strcmp(entry.implementation->GetLateType(), implementation->GetLateType()) != 0)
      continue;
    // The query and the flags are not compared: a repeated registration that differs only in them
    // is accepted, and the first values stay.
    if (entry.creator == creator && entry.implementation == implementation)
      return true;
    d.lastRefusal = std::string("interface \"") + interfaceClass->GetClassName() +
                    "\" already has an implementation for late type \"" +
                    implementation->GetLateType() + "\"";
    return false;
  }
  d.implementations.push_back(
      {implementation, interfaceClass, creator, query, flags, ZEQOMModule::Registering()});
  return true;
}

ZEQClassFactory ZEQFillDictionary::FindFactory(const char* className) {
  if (!className)
    return nullptr;
  Dictionary& d = TheDictionary();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto found = d.factories.find(className);
  // The lock covers the lookup only. The caller gets a plain function pointer, which does not keep
  // the factory's module loaded.
  return found == d.factories.end() ? nullptr : found->second.factory;
}

const ZEQFillDictionary::Implementation*
ZEQFillDictionary::FindImplementation(const char* interfaceName, const char* lateType) {
  if (!interfaceName || !lateType)
    return nullptr;
  Dictionary& d = TheDictionary();
  std::lock_guard<std::mutex> lock(d.mutex);
  // Callers have only names here, so the interface is matched by its text, where Register compares
  // meta-class pointers.
  for (const Implementation& entry : d.implementations)
    if (std::strcmp(entry.interfaceClass->GetClassName(), interfaceName) == 0 &&
        std::strcmp(entry.implementation->GetLateType(), lateType) == 0)
      return &entry;
  return nullptr;
}

std::string ZEQFillDictionary::LastRefusal() {
  Dictionary& d = TheDictionary();
  std::lock_guard<std::mutex> lock(d.mutex);
  return d.lastRefusal;
}

void ZEQFillDictionary::Forget(ZEQOMModule* module) {
  Dictionary& d = TheDictionary();
  std::lock_guard<std::mutex> lock(d.mutex);
  // Erasing from a map invalidates the iterator to the erased entry, so the loop goes on from the
  // one that erase returns.
  for (auto it = d.factories.begin(); it != d.factories.end();)
    it = it->second.module == module ? d.factories.erase(it) : std::next(it);
  // Pointers that FindImplementation gave for these entries dangle from here on; those to other
  // modules' entries remain valid.
  d.implementations.remove_if([&](const Implementation& e) { return e.module == module; });
}

void ZEQFillDictionary::Clear() {
  Dictionary& d = TheDictionary();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.factories.clear();
  d.implementations.clear();
  d.lastRefusal.clear();
}
