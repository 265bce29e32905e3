// SPDX-License-Identifier: Apache-2.0
#include "ZEQPLMToolbarImpactAddin.h"

#include "MetaClassCache.h"
#include "ModuleConstants.h"
#include "ReleaseOnUnwind.h"
#include "ZEQAfrAccessFactory.h"
#include "ZEQCmdStarter.h"
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"
#include "ZEQPLMToolbarImpactHeader.h"

// Gives the host the add-in's class identity and, when asked, its command headers and status-bar
// starter. The identity queries go through MetaObject, which falls back to CreateMetaObject only
// while the cached meta-class is null. The headers and the starter refer to one another by
// identifier strings alone, so a name changed in CreateHeaders must change in
// CreateStatusBarAccess too.
ZEQMetaClass* ZEQPLMToolbarImpactAddin::CreateMetaObject() {
  return MetaClass.Get("ZEQPLMToolbarImpactAddin", TypeOfClassAdhesion,
                       &ZEQIAfrStatusBarAddin::MetaObject, "PLMToolbarImpact",
                       sizeof(ZEQPLMToolbarImpactAddin));
}

ZEQMetaClass* ZEQPLMToolbarImpactAddin::GetMetaObject() const {
  return MetaObject();
}

ZEQClassIdentity ZEQPLMToolbarImpactAddin::GetClassIdentity() const {
  return IdentityOf(MetaObject());
}

int ZEQPLMToolbarImpactAddin::IsAKindOf(const char* className) const {
  return KindOf(MetaObject(), className);
}

ZEQBaseUnknown* CreateAddinInstance() {
  // Value-initialisation: the storage is zero-filled before the host base
  // is constructed. A null from the allocator skips construction.
  return new ZEQPLMToolbarImpactAddin();
}

void ZEQPLMToolbarImpactAddin::CreateHeaders() {
  auto* comboHeader = new ZEQPLMToolbarImpactBottomToolbarHeader(ZEQString("PLMToolbarImpactHdr"));
  if (!comboHeader)
    return;
  auto* impactHeader =
      new ZEQPLMToolbarImpactHeader(ZEQString("PLMToolbarImpact1"), ZEQString("ZEQImmROQServices"),
                                    ZEQString("ZEQImmImpactAddInLMCmd"), nullptr, 1);
  if (!impactHeader)
    return;
  impactHeader->SetArgument(PLMImpactsOnArgument);
  impactHeader->SetAvailability(32u, static_cast<ZEQFrmState>(1));
  // The binding is by identifier and comes last, so the combo header never names an impact header
  // whose allocation failed.
  comboHeader->SetHeader(ZEQString("PLMToolbarImpact1"));
}

ZEQCmdStarter* ZEQPLMToolbarImpactAddin::CreateStatusBarAccess() {
  // The class is chosen by its name string and static_cast checks nothing at run time, so string
  // and cast type must change together.
  auto* starter = static_cast<ZEQCmdStarter*>(ZEQAfrAccessFactory::NewAccess(
      ZEQString("ZEQCmdStarter"), ZEQString("PLMToolbarImpactMenu")));
  ReleaseOnUnwind<ZEQCmdStarter> guard(starter); // the caller gets it only on success
  ZEQAfrAccessFactory::SetAccessCommand(starter, ZEQString("PLMToolbarImpactHdr"));
  guard.Dismiss();
  return starter;
}
