// SPDX-License-Identifier: Apache-2.0
#include "ZEQAfrDialogCommandHeader.h"

#include "HostMetaObject.h"
#include "HostMonitor.h"

// Builds on the base header a kind whose own resource file stands in front of the base's. Both
// constructors and the class object pass the work to the base.
ZEQAfrDialogCommandHeader::ZEQAfrDialogCommandHeader(const ZEQString& identifier)
    : ZEQCommandHeader(identifier, ZEQString(), ZEQString(), nullptr, 1) {}

ZEQAfrDialogCommandHeader::ZEQAfrDialogCommandHeader(ZEQCommandHeader* original)
    : ZEQCommandHeader(original) {}

ZEQString ZEQAfrDialogCommandHeader::GetResourceFile(int level) {
  HostMonitor::Report("ZEQAfrDialogCommandHeader::GetResourceFile",
                      [&] { return std::vector<std::string>{std::to_string(level)}; });
  // Each class takes one level off before asking its base: level 1 reaches the base as 0 and gives
  // "ZEQCommandHeader", level 2 arrives as 1 and gives an empty string.
  if (level <= 0)
    return ZEQString("ZEQAfrDialogCommandHeader");
  return ZEQCommandHeader::GetResourceFile(level - 1);
}

ZEQMetaClass* ZEQAfrDialogCommandHeader::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  return HostMetaObject(cache, "ZEQAfrDialogCommandHeader", TypeOfClassImplementation,
                        &ZEQCommandHeader::MetaObject, sizeof(ZEQAfrDialogCommandHeader));
}
