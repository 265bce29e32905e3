// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_FILL_DICTIONARY_H
#define ZEQ_FILL_DICTIONARY_H

#include "ZEQResult.h"

#include <string>
#include <vector>

class IUnknown;
class ZEQBaseUnknown;
class ZEQMetaClass;
class ZEQOMModule;

/// A factory entered under a class name: takes one untyped pointer.
using ZEQClassFactory = void* (*)(void*);
/// A creator entered as the implementation of an interface.
using ZEQImplementationCreator = IUnknown* (*)(ZEQBaseUnknown*, ZEQBaseUnknown*);
/// An optional query entered beside a creator.
using ZEQImplementationQuery = int (*)(ZEQBaseUnknown*, const GUID&);

/// The object modeler's dictionary: factories by class name, and creators of
/// interface implementations by (interface, late type).
class ZEQFillDictionary {
public:
  struct Implementation {
    ZEQMetaClass* implementation;
    ZEQMetaClass* interfaceClass;
    ZEQImplementationCreator creator;
    ZEQImplementationQuery query;
    int flags;
    ZEQOMModule* module;
  };

  /// Enters `factory` under `className`. Refused (false) when either is null,
  /// or when the name already has a different factory; entering the same pair
  /// again is accepted and changes nothing.
  static bool Register(const char* className, ZEQClassFactory factory);

  /// Enters `creator` as the implementation of the interface whose meta-class
  /// is `interfaceClass`, for the class `implementation` (whose late type it
  /// serves). Refused when a meta-class or the creator is null, or when that
  /// interface already has another creator for the same late type.
  static bool Register(ZEQMetaClass* implementation, ZEQMetaClass* interfaceClass,
                       ZEQImplementationCreator creator, ZEQImplementationQuery query, int flags);

  /// The factory entered under `className`, or null.
  static ZEQClassFactory FindFactory(const char* className);

  /// The implementation of the interface named `interfaceName` for
  /// `lateType`, or null. The entry stays valid until its module is
  /// forgotten or the dictionary cleared.
  static const Implementation* FindImplementation(const char* interfaceName,
                                                  const char* lateType);

  /// Why the last refused registration was refused; empty when none was.
  static std::string LastRefusal();

  /// Drops every entry that `module` made, before its code goes away.
  static void Forget(ZEQOMModule* module);
  /// Drops every entry.
  static void Clear();
};

#endif
