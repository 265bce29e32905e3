// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_OM_MODULE_H
#define ZEQ_OM_MODULE_H

#include <vector>

class ZEQOMModule;

/// A registration function of a module's table: takes nothing and returns the
/// module object.
using ZEQOMRegistration = ZEQOMModule* (*)();

/// The extent of a module's registration table: the address of its opening
/// null marker and of its closing null marker.
struct ZEQOMModuleInfo {
  const ZEQOMRegistration* begin;
  const ZEQOMRegistration* end;
};

/// A loaded module as the object modeler knows it. Constructing one (during
/// the module's static initialisation) makes its registration table known to
/// the host, which runs it once it has loaded the module. The object owns no
/// memory, so a module may keep it in static storage and never destroy it.
class ZEQOMModule {
public:
  explicit ZEQOMModule(const ZEQOMModuleInfo& info);

  const ZEQOMModuleInfo& GetInfo() const { return info_; }

  /// True when the table starts and ends with a null marker and `begin` is
  /// not past `end`.
  bool IsWellFormed() const;

  /// Calls, in table order, every function between the markers. Returns how
  /// many ran, or -1 when the table is malformed (nothing runs then).
  /// Dictionary entries made meanwhile are tagged with this module.
  int RunRegistrations();

  /// Host side: the modules constructed since the last call, oldest first.
  static std::vector<ZEQOMModule*> TakeNewModules();

  /// The module whose registrations are running now, or null.
  static ZEQOMModule* Registering();

private:
  ZEQOMModuleInfo info_;
};

#endif
