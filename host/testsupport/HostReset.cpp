// SPDX-License-Identifier: Apache-2.0
#include "HostReset.h"

#include "HostMonitor.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCallbacks.h"
#include "ZEQCommandHeader.h"
#include "ZEQFillDictionary.h"
#include "ZEQMetaClass.h"
#include "ZEQMsgCatalog.h"
#include "ZEQOMModule.h"
#include "ZEQStaticIcons.h"
#include "ZEQSysPreferenceRepository.h"

namespace zeq_test {

// Each piece of host state has its own reset call, so any new state that outlasts a test needs a
// line here too.
void ResetHost() {
  HostMonitor::Instance().Reset();
  ZEQApplicationFrame::Instance().Reset();
  ClearCallbacks();
  ZEQFillDictionary::Clear();
  ZEQSysPreferenceRepository::ResetAll();
  ZEQMsgCatalog::Clear();
  ZEQStaticIcons::Clear();
  ZEQCommandHeader::SetLauncher(nullptr);
  ZEQRefuseMetaObjects(false);
  // Called for its effect alone: the result is dropped, so modules not yet run do not carry over.
  ZEQOMModule::TakeNewModules();
}

} // namespace zeq_test
