// SPDX-License-Identifier: Apache-2.0
#include "ComboView.h"

#include "ZEQAfrComboWrapper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQString.h"

ComboView ComboView::Of(const char* header) {
  ComboView view;
  const ZEQAfrComboWrapper* combo = ZEQApplicationFrame::Instance().FindCombo(header);
  if (!combo)
    return view;
  view.lines.reserve(combo->GetLines().size());
  for (const ZEQAfrComboWrapper::Line& line : combo->GetLines())
    view.lines.push_back({line.text, line.hasIcon, line.iconName});
  view.selected = combo->GetSelect();
  view.dropDownWidth = combo->GetDropDownTextWidth();
  return view;
}

std::string ComboView::Utf8(const ZEQUnicodeString& text) {
  return text.ConvertToString().Std();
}
