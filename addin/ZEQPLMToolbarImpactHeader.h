// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_PLM_TOOLBAR_IMPACT_HEADER_H
#define ZEQ_PLM_TOOLBAR_IMPACT_HEADER_H

#include "MetaClassCache.h"
#include "ModuleExport.h"
#include "ZEQCommandHeader.h"

/// The command header that names the impact command. Everything that makes
/// it a command header is its host base's; it adds its identity, copying,
/// its resource file and its framework name.
class ZEQPLMToolbarImpactHeader : public ZEQCommandHeader {
public:
  ZEQPLMToolbarImpactHeader();
  ZEQPLMToolbarImpactHeader(const ZEQString& identifier, const ZEQString& library,
                            const ZEQString& commandClass, void* argument, int state);
  ~ZEQPLMToolbarImpactHeader() override;

  ZEQMetaClass* GetMetaObject() const override;
  ZEQClassIdentity GetClassIdentity() const override;
  int IsAKindOf(const char* className) const override;

  /// A copy made by the host base's copy constructor; null without memory.
  ZEQCommandHeader* Clone() override;
  /// "ZEQPLMToolbarImpactHeader" at level 0 or less; level n > 0 is the host
  /// base's level n - 1.
  ZEQString GetResourceFile(int level) override;
  const char* GetFrameworkName() override;

  /// The class's meta-class, created on first demand; null while the
  /// modeler refuses. Once created it is one unlocked read.
  static ZEQMetaClass* MetaObject() {
    ZEQMetaClass* meta = MetaClass.Cached();
    return meta ? meta : CreateMetaObject();
  }

protected:
  explicit ZEQPLMToolbarImpactHeader(ZEQCommandHeader* original);

private:
  static ZEQMetaClass* CreateMetaObject();
  static inline MetaClassCache MetaClass;
};

/// The factory the dictionary holds under "ZEQPLMToolbarImpactHeader": a
/// default-constructed header, or null without memory. The argument is
/// not used.
ZEQ_MODULE_EXPORT void* fctCreateZEQPLMToolbarImpactHeader(void* unused);

#endif
