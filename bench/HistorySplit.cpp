// SPDX-License-Identifier: Apache-2.0
#include "HistorySplit.h"

#include "RefreshFloor.h"

#include "ZEQAfrComboWrapper.h"
#include "ZEQListValZEQUnicodeString.h"
#include "ZEQPreferenceStorage.h"
#include "ZEQStaticIcons.h"
#include "ZEQSysPreferenceRepository.h"
#include "ZEQToken.h"

// Does the floor's fixed work first, then splits the stored texts into lists and turns names and
// types, paired by position, into combo lines. The loading flag is written last, once the lines
// are placed.
void HistorySplit::Run(ZEQSysPreferenceRepository& repository, ZEQAfrComboWrapper& combo,
                       ZEQIImmExtendedSelection* selection, bool allTexts) {
  RefreshFloor::Run(&combo, selection);

  static const char* const keys[5] = {"MRUName", "MRUNameTYPE", "MRUNameUUID", "MRUNameContextName",
                                      "MRUNameContextUUID"};
  const ZEQUnicodeChar slash = u'/';
  const ZEQUnicodeString separator(&slash, 1);
  ZEQListValZEQUnicodeString lists[5];
  // The three further lists are filled only for their cost; no line is made from them.
  for (int k = 0; k < (allTexts ? 5 : 2); ++k) {
    const ZEQPreferenceValue* value = repository.Find(keys[k]);
    // A missing or non-text value leaves its list empty: without names no line is added, without
    // types the lines have no icon.
    if (!value || value->kind != ZEQPreferenceValue::Text)
      continue;
    ZEQToken token(value->text, 0);
    for (ZEQUnicodeString piece = token.GetNextToken(separator); !piece.IsEmpty();
         piece = token.GetNextToken(separator))
      lists[k].Append(std::move(piece));
  }

  const ZEQListValZEQUnicodeString& names = lists[0];
  const ZEQListValZEQUnicodeString& types = lists[1];
  // The lists count from 1, so three names are placed as 3, 2, 1.
  for (int i = names.Size(); i >= 1; --i) {
    ZEQString icon;
    // A name beyond the end of the types is still shown, with an empty icon name.
    if (i <= types.Size()) {
      icon = types[i].ConvertToString();
      if (types[i].FindPosition("MimeType:") != -1 && !ZEQGetStaticIcon(icon, 16, 1.0))
        continue;
    }
    combo.SetLine(names[i], icon, -1, ZEQAfrComboWrapper::ModeInsert, nullptr);
  }
  int loaded = 1;
  repository.WritePreference("LoadingStatus", &loaded, 1);
}
