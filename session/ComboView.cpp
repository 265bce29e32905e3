// SPDX-License-Identifier: Apache-2.0
#include "ComboView.h"

#include "ZEQAfrComboWrapper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQString.h"

// Copies the frame's combo into a plain value; when no combo is found, the defaults stand: no
// lines, selection -1 and width 0.
ComboView ComboView::Of(const char* header) {
  ComboView view;
  const ZEQAfrComboWrapper* combo = ZEQApplicationFrame::Instance().FindCombo(header);
  if (!combo)
    return view;
  view.lines.reserve(combo->GetLines().size());
  for (const ZEQAfrComboWrapper::Line& line : combo->GetLines())
    view.lines.push_back({line.text, line.icon});
  view.selected = combo->GetSelect();
  view.dropDownWidth = combo->GetDropDownTextWidth();
  return view;
}

const std::string& ComboView::Line::IconName() const {
  // Static because the method returns a reference, and a line without an icon has no string to
  // refer to.
  static const std::string none;
  return icon ? *icon : none;
}

const std::string* ComboView::IconNamed(std::string_view name) {
  // Line equality compares icon pointers, so an icon set by hand must come from here to match the
  // frame's.
  return ZEQAfrComboWrapper::InternIconName(name);
}

std::string ComboView::Utf8(const ZEQUnicodeString& text) {
  return text.ConvertToString().Std();
}
