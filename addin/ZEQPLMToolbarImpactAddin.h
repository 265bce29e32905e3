// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_PLM_TOOLBAR_IMPACT_ADDIN_H
#define ZEQ_PLM_TOOLBAR_IMPACT_ADDIN_H

#include "MetaClassCache.h"
#include "ZEQIAfrStatusBarAddin.h"

/// The status-bar add-in of the impact tool. It holds no state: it makes
/// the two headers and the starter, and keeps nothing of them.
class ZEQPLMToolbarImpactAddin : public ZEQIAfrStatusBarAddin {
public:
  ~ZEQPLMToolbarImpactAddin() override = default;

  ZEQMetaClass* GetMetaObject() const override;
  ZEQClassIdentity GetClassIdentity() const override;
  int IsAKindOf(const char* className) const override;

  /// Creates the combo header "PLMToolbarImpactHdr" and the impact command
  /// header "PLMToolbarImpact1", and binds the first to the second. An
  /// allocation that fails ends it quietly: nothing after it is created.
  void CreateHeaders() override;
  /// A new starter "PLMToolbarImpactMenu" that runs "PLMToolbarImpactHdr",
  /// passed on untested.
  ZEQCmdStarter* CreateStatusBarAccess() override;

  /// The class's meta-class, created on first demand; null while the
  /// modeler refuses. Once created it is one unlocked read.
  static ZEQMetaClass* MetaObject() {
    ZEQMetaClass* meta = MetaClass.Cached();
    return meta ? meta : CreateMetaObject();
  }

private:
  static ZEQMetaClass* CreateMetaObject();
  static inline MetaClassCache MetaClass;
};

/// The add-in's construction routine: a new, zero-filled add-in, or null
/// when no memory could be had.
ZEQBaseUnknown* CreateAddinInstance();

#endif
