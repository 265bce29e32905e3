// SPDX-License-Identifier: Apache-2.0
#include "ZEQAfrBottomToolbarHeader.h"

#include "HostMetaObject.h"
#include "HostMonitor.h"
#include "ZEQApplicationFrame.h"

// Keeps a combo's icon number and the identifier of the header bound to it, while the combo itself
// stays with the application frame. The setters only store these values, and the copying
// constructor carries them over. GetCombo asks the frame anew on each call, using this header's
// own identifier and not the bound one.
ZEQAfrBottomToolbarHeader::ZEQAfrBottomToolbarHeader(const ZEQString& identifier)
    : ZEQAfrDialogCommandHeader(identifier) {
  HostMonitor::Report("ZEQAfrBottomToolbarHeader(identifier)",
                      [&] { return std::vector<std::string>{identifier.Std()}; });
}

ZEQAfrBottomToolbarHeader::ZEQAfrBottomToolbarHeader(ZEQCommandHeader* original)
    : ZEQAfrDialogCommandHeader(original) {
  HostMonitor::Report("ZEQAfrBottomToolbarHeader(copy)");
  // The original may be any command header. If it isn't of this class the cast gives null, and the
  // icon stays 0 and the bound header stays as default-constructed.
  auto* bottom = dynamic_cast<ZEQAfrBottomToolbarHeader*>(original);
  if (bottom) {
    comboIcon_ = bottom->comboIcon_;
    boundHeader_ = bottom->boundHeader_;
  }
}

ZEQString ZEQAfrBottomToolbarHeader::GetResourceFile(int level) {
  HostMonitor::Report("ZEQAfrBottomToolbarHeader::GetResourceFile",
                      [&] { return std::vector<std::string>{std::to_string(level)}; });
  // Each class in the chain takes one level off: level 0 is answered here, while level 2 reaches
  // the base as level 1.
  if (level <= 0)
    return ZEQString("ZEQAfrBottomToolbarHeader");
  return ZEQAfrDialogCommandHeader::GetResourceFile(level - 1);
}

void ZEQAfrBottomToolbarHeader::RefreshCombo() {}
void ZEQAfrBottomToolbarHeader::ComboEdited(ZEQUnicodeString&) {}
void ZEQAfrBottomToolbarHeader::ComboSelected(int) {}

ZEQAfrComboWrapper* ZEQAfrBottomToolbarHeader::GetCombo() {
  HostMonitor::Report("ZEQAfrBottomToolbarHeader::GetCombo");
  // Nothing is cached, so the result is whatever the frame holds for the identifier at this
  // moment.
  return ZEQApplicationFrame::Instance().GetCombo(GetID().View());
}

void ZEQAfrBottomToolbarHeader::SetComboIcon(int icon) {
  HostMonitor::Report("ZEQAfrBottomToolbarHeader::SetComboIcon",
                      [&] { return std::vector<std::string>{std::to_string(icon)}; });
  comboIcon_ = icon;
}

void ZEQAfrBottomToolbarHeader::SetHeader(const ZEQString& identifier) {
  HostMonitor::Report("ZEQAfrBottomToolbarHeader::SetHeader",
                      [&] { return std::vector<std::string>{identifier.Std()}; });
  boundHeader_ = identifier;
}

ZEQMetaClass* ZEQAfrBottomToolbarHeader::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  return HostMetaObject(cache, "ZEQAfrBottomToolbarHeader", TypeOfClassImplementation,
                        &ZEQAfrDialogCommandHeader::MetaObject, sizeof(ZEQAfrBottomToolbarHeader));
}
