// SPDX-License-Identifier: Apache-2.0
#include "HistorySplit.h"

#include "RefreshFloor.h"

#include "ZEQAfrComboWrapper.h"
#include "ZEQListValZEQUnicodeString.h"
#include "ZEQPreferenceStorage.h"
#include "ZEQStaticIcons.h"
#include "ZEQSysPreferenceRepository.h"

void HistorySplit::Run(ZEQSysPreferenceRepository& repository, ZEQAfrComboWrapper& combo,
                       ZEQIImmExtendedSelection* selection) {
  RefreshFloor::Run(&combo, selection);

  static const char* const keys[2] = {"MRUName", "MRUNameTYPE"};
  ZEQListValZEQUnicodeString lists[2];
  for (int k = 0; k < 2; ++k) {
    const ZEQPreferenceValue* value = repository.Find(keys[k]);
    if (!value || value->kind != ZEQPreferenceValue::Text)
      continue;
    const ZEQUnicodeView units = value->text.View();
    const std::size_t size = units.size();
    for (std::size_t at = 0; at < size;) {
      std::size_t end = units.find(u'/', at);
      if (end == ZEQUnicodeView::npos)
        end = size;
      if (end > at)
        lists[k].Append(value->text.Substring(at, end - at));
      at = end + 1;
    }
  }

  const ZEQListValZEQUnicodeString& names = lists[0];
  const ZEQListValZEQUnicodeString& types = lists[1];
  for (int i = names.Size(); i >= 1; --i) {
    ZEQString icon;
    if (i <= types.Size()) {
      icon = types[i].ConvertToString();
      if (icon.View().find("MimeType:") != std::string_view::npos &&
          !ZEQGetStaticIcon(icon, 16, 1.0))
        continue;
    }
    combo.SetLine(names[i], icon, -1, ZEQAfrComboWrapper::ModeInsert, nullptr);
  }
  int loaded = 1;
  repository.WritePreference("LoadingStatus", &loaded, 1);
}
