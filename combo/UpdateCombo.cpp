// SPDX-License-Identifier: Apache-2.0
// The combo refresh of ZEQPLMToolbarImpactBottomToolbarHeader.
#include "BuildStartMessage.h"
#include "ImpactComboStore.h"
#include "SummaryLineIndex.h"
#include "ZEQAfrComboWrapper.h"
#include "ZEQIAlias.h"
#include "ZEQIAlias_var.h"
#include "ZEQIImmExtendedSelection.h"
#include "ZEQIPLMComponent.h"
#include "ZEQListPtrZEQIPLMComponent.h"
#include "ZEQListValZEQUnicodeString.h"
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"
#include "ZEQStaticIcons.h"

namespace {
/// Releases every non-null element, nulls its entry, and empties the list.
void ReleaseAll(ZEQListPtrZEQIPLMComponent& list) {
  for (int i = 1; i <= list.Size(); ++i) {
    if (ZEQIPLMComponent* element = list[i]) {
      element->Release();
      // Nulling the entry right after its release keeps any later pass, the destructor's included,
      // from releasing it again.
      list.Set(i, nullptr);
    }
  }
  list.RemoveAll(1);
}

/// The selection lists of one refresh. Should a host call throw, the
/// references still in them are released as the stack unwinds.
struct SelectionLists {
  ZEQListPtrZEQIPLMComponent components{0};
  ZEQListPtrZEQIPLMComponent contexts{0};
  ~SelectionLists() {
    ReleaseAll(components);
    ReleaseAll(contexts);
  }
};

// `text` goes in as the default and comes back as the message. `result` is overwritten with the
// call's code, so an earlier code held there is lost.
ZEQUnicodeString StartMessage(const char* key, const char* defaultText, int& result) {
  ZEQUnicodeString text(defaultText);
  result = BuildStartMessage(ZEQString(key), text);
  return text;
}
} // namespace

// The two flags are read first because they decide which old lines go. The summary follows, and
// the history is placed last, only when the lines were cleared at the start. Without a combo
// nothing is read or written.
int ZEQPLMToolbarImpactBottomToolbarHeader::UpdateCombo(int ignoreSelection) {
  ZEQAfrComboWrapper* combo = GetCombo();
  if (!combo)
    return 0;
  int result = 0;

  int loadingStatus = 0;
  int promptStatus = 0;
  // A failed read counts as 0, which clears the combo and loads the history again.
  if (ReadLoadingStatus(loadingStatus) < 0)
    loadingStatus = 0;
  if (ReadPromptStatus(promptStatus) < 0)
    promptStatus = 0;

  combo->SetDropDownTextWidth(50);
  if (loadingStatus == 0)
    combo->ClearLine();
  if (SummaryLineIndex != 0 && combo->GetLineCount() == 0) {
    int ignored = 0;
    combo->SetLine(StartMessage("ClearHistory", "--- Click here to clear history ---", ignored), 0,
                   ZEQAfrComboWrapper::ModeInsert);
    combo->SetLine(ZEQUnicodeString(" "), 1, ZEQAfrComboWrapper::ModeInsert);
  }
  // An earlier refresh left a summary. With the clear-history line on, its text is overwritten in
  // place so that the lines below keep their positions; otherwise it is removed, since the new one
  // is inserted at 0.
  if (promptStatus != 0) {
    if (SummaryLineIndex != 0)
      combo->SetLine(ZEQUnicodeString("?"), SummaryLineIndex, ZEQAfrComboWrapper::ModeSetText);
    else
      combo->ClearLine(0);
  }

  SelectionLists selection;
  // When the selection is ignored or absent the lists stay empty, and the refresh shows the ready
  // text.
  if (!ignoreSelection && ExtendedSelection)
    ExtendedSelection->GetSelection(selection.components, selection.contexts);
  int n = selection.components.Size();

  bool rejected = false;
  for (int i = 1; i <= n && !rejected; ++i) {
    ZEQIPLMComponent* component = selection.components[i];
    // Only negative codes reject; the 1 returned for a null component or a missing type passes.
    rejected = CheckComponent(component) < 0;
  }
  for (int i = 1; i <= selection.contexts.Size() && !rejected; ++i) {
    ZEQIPLMComponent* context = selection.contexts[i];
    rejected = CheckComponent(context) < 0;
  }
  if (rejected) {
    ReleaseAll(selection.components);
    ReleaseAll(selection.contexts);
    // The count was taken before the lists were emptied.
    n = 0;
  }

  // Fetched on every path, though only a count above one or a single component without any name
  // uses it.
  ZEQUnicodeString multiSelection = StartMessage("MultiSelection", " element(s) selected", result);
  ZEQUnicodeString summary;
  int produced = 0;
  if (n == 0) {
    summary = StartMessage("ReadyForSelection", "Ready for selection", result);
    produced = 1;
  } else if (n == 1) {
    result = FormSingleSummary(selection.components, selection.contexts, multiSelection, summary,
                               produced);
  } else {
    ZEQUnicodeString count;
    // Three components give "3 element(s) selected" with the default text. If the number cannot be
    // formatted, `produced` stays 0 and no summary is shown.
    if (count.BuildFromNum(n, "%d")) {
      summary = count + multiSelection;
      produced = 1;
    }
  }

  ReleaseAll(selection.components);
  ReleaseAll(selection.contexts);

  if (produced) {
    if (SummaryLineIndex != 0)
      combo->SetLine(summary, SummaryLineIndex, ZEQAfrComboWrapper::ModeSetText);
    else
      combo->SetLine(summary, 0, ZEQAfrComboWrapper::ModeInsert);
    combo->SetSelect(SummaryLineIndex, 1);
  } else if (SummaryLineIndex != 0 && combo->GetLineCount() <= SummaryLineIndex) {
    // Keep the summary's place: without it the history lines would move up
    // to the summary line and the next summary would overwrite one of them.
    combo->SetLine(ZEQUnicodeString("?"), SummaryLineIndex, ZEQAfrComboWrapper::ModeSetText);
  }
  // The next refresh reads this as its prompt status, to know whether there is a summary to
  // replace.
  WritePromptStatus(produced);

  // Tests the value read at the start, the same one that decided whether the lines were cleared.
  if (loadingStatus == 0)
    PlaceHistory(*combo, result);
  return result;
}

// Expects `summary` empty and `produced` 0 on entry: the context's alias is stored in `summary`
// first and then combined with the component's, and `produced` is only ever raised to 1.
int ZEQPLMToolbarImpactBottomToolbarHeader::FormSingleSummary(
    const ZEQListPtrZEQIPLMComponent& components, const ZEQListPtrZEQIPLMComponent& contexts,
    const ZEQUnicodeString& multiSelectionText, ZEQUnicodeString& summary, int& produced) {
  int result = 0;
  if (contexts.Size() > 0 && contexts[1]) {
    ZEQIAlias_var contextAlias(contexts[1]);
    result = contextAlias.QueryResult();
    if (!contextAlias.IsNull())
      summary = contextAlias->GetAlias();
  }
  ZEQIPLMComponent* component = components[1];
  // `produced` stays 0, so the caller shows no summary even if the context's alias is already in
  // `summary`.
  if (!component)
    return result;

  ZEQIAlias_var componentAlias(component);
  result = componentAlias.QueryResult();
  if (componentAlias.IsNull()) {
    summary = StartMessage("ReadyForSelection", "Ready for selection", result);
    produced = 1;
    return result;
  }
  ZEQUnicodeString name = componentAlias->GetAlias();
  bool hasContext = summary.GetLengthInChar() > 0;
  bool hasName = name.GetLengthInChar() > 0;
  // Context "Root" and name "Part" give "Root(Part)", and a name alone stands as it is. A context
  // alone needs no branch, as `summary` already holds it. With neither, the default text gives "1
  // element(s) selected".
  if (hasContext && hasName) {
    summary = summary + "(" + name + ")";
  } else if (hasName) {
    summary = name;
  } else if (!hasContext) {
    ZEQUnicodeString one;
    one.BuildFromNum(1, "%d");
    summary = one + multiSelectionText;
  }
  produced = 1;
  return result;
}

void ZEQPLMToolbarImpactBottomToolbarHeader::PlaceHistory(ZEQAfrComboWrapper& combo, int& result) {
  ZEQUnicodeString base;
  result = GetHistoryBaseKey(base);
  // Leaving early, here or after the next read, skips WriteLoadingStatus, so the stored status is
  // not raised and a later refresh can try again.
  if (result < 0)
    return;
  ZEQListValZEQUnicodeString names, types, uuids, contextNames, contextUuids;
  result = ReadHistoryLists(names, types, uuids, contextNames, contextUuids, base);
  if (result < 0)
    return;

  const ZEQUnicodeString mimePattern("MimeType:");
  const int typeCount = types.Size();
  for (int i = names.Size(); i >= 1; --i) {
    ZEQUnicodeString typeText;
    ZEQString iconName;
    // There may be fewer types than names: with five names and three types, entries 4 and 5 keep
    // an empty type text and icon name.
    if (i <= typeCount) {
      typeText = types[i];
      iconName = ZEQString(typeText.ConvertToChar());
    }
    // An entry is left out only when its type text contains "MimeType:" and no static icon is
    // found for it; the icon is looked up only for such types.
    if (typeText.SearchSubString(mimePattern, 0, 1) == -1 || ZEQGetStaticIcon(iconName, 16, 1.0))
      combo.SetLine(names[i], iconName, -1, ZEQAfrComboWrapper::ModeInsert, nullptr);
  }
  // Set once the lines are in place, so that the next refresh neither clears the combo nor places
  // the history again.
  int loaded = 1;
  WriteLoadingStatus(loaded);
}
