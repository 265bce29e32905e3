// SPDX-License-Identifier: Apache-2.0
#include "RefreshFloor.h"

#include "ZEQAfrComboWrapper.h"
#include "ZEQIAdpType.h"
#include "ZEQIAlias_var.h"
#include "ZEQIImmExtendedSelection.h"
#include "ZEQIPLMComponent.h"
#include "ZEQListPtrZEQIPLMComponent.h"
#include "ZEQMsgCatalog.h"
#include "ZEQPLMTypeDescriptor.h"
#include "ZEQString.h"
#include "ZEQSysPreferenceRepository.h"
#include "ZEQUnicodeString.h"

namespace {
ZEQSysPreferenceRepository* Repository() {
  return ZEQSysPreferenceRepository::GetPreferenceRepository("ROQImpactCombo");
}

// A missing repository and a read that does not return 1 both give 0; the reset keeps a failed
// read from leaving anything else in `value`.
int ReadFlag(const char* key) {
  int value = 0;
  ZEQSysPreferenceRepository* repository = Repository();
  if (repository && repository->ReadPreference(key, &value, 1) != 1)
    value = 0;
  return value;
}

// For "MultiSelection" the lookup key becomes "ZEQPLMToolbarImpactHeader.MultiSelection.StartMsg".
ZEQUnicodeString Message(const char* key, const char* defaultText) {
  ZEQString catalog("ZEQPLMToolbarImpactHeader");
  ZEQString messageKey = catalog;
  messageKey.Append(".").Append(key).Append(".StartMsg");
  return ZEQMsgCatalog::BuildMessage(catalog, messageKey, nullptr, 0, ZEQUnicodeString(defaultText),
                                     nullptr);
}

// Flattened: the host's inline comparisons are compiled into the filter
// itself, so that the floor's own code is as tight as the compiler makes it.
__attribute__((flatten)) bool Rejects(ZEQIPLMComponent* component) {
  // A null element, like one without a type below, counts as accepted and does not discard the
  // selection.
  if (!component)
    return false;
  ZEQIAdpType* type = nullptr;
  component->GetAdpType(type);
  if (!type)
    return false;
  ZEQUnicodeString name;
  ZEQPLMTypeDescriptor(type).GetModelerName(name);
  // "ROQDEC" counts only at position 0: "XROQDEC" has it at 1 and passes. The four longer
  // simulation names count at any position.
  bool rejected = name == "Simulation" || name == "SIMULATIONS" ||
                  name.FindPosition("Simulation Activity", 0) >= 0 ||
                  name.FindPosition("Simulation Category", 0) >= 0 ||
                  name.FindPosition("Simulation Document", 0) >= 0 ||
                  name.FindPosition("Simulation Folder", 0) >= 0 ||
                  name.FindPosition("ROQDEC", 0) == 0;
  // The constants are built once, by the first name that gets past the literal tests.
  if (!rejected) {
    static const ZEQUnicodeString folderRoot("OPHFLD_FOLDER_ROOT");
    static const ZEQUnicodeString folderReference("OPHFLD_FOLDER_REF");
    static const ZEQUnicodeString library("OPHCLG_LIBRARY");
    static const ZEQUnicodeString libraryClass("OPHCLG_CLASS");
    rejected =
        name == folderRoot || name == folderReference || name == library || name == libraryClass;
  }
  type->Release();
  return rejected;
}

void ReleaseAll(ZEQListPtrZEQIPLMComponent& list) {
  // The host's lists count from 1, and null entries are skipped.
  for (int i = 1, n = list.Size(); i <= n; ++i)
    if (ZEQIPLMComponent* element = list[i])
      element->Release();
  list.RemoveAll(1);
}
} // namespace

void RefreshFloor::Run(ZEQAfrComboWrapper* combo, ZEQIImmExtendedSelection* selection) {
  if (!combo)
    return;
  const int loading = ReadFlag("LoadingStatus");
  const int prompt = ReadFlag("PromptStatus");
  combo->SetDropDownTextWidth(50);
  if (!loading)
    combo->ClearLine();
  if (prompt)
    combo->ClearLine(0);

  ZEQListPtrZEQIPLMComponent components(0), contexts(0);
  if (selection)
    selection->GetSelection(components, contexts);
  int n = components.Size();
  bool rejected = false;
  for (int i = 1; i <= n && !rejected; ++i)
    rejected = Rejects(components[i]);
  for (int i = 1, m = contexts.Size(); i <= m && !rejected; ++i)
    rejected = Rejects(contexts[i]);
  if (rejected) {
    ReleaseAll(components);
    ReleaseAll(contexts);
    // `n` was taken before the lists were emptied, so it has to be reset by hand to select the
    // ready text.
    n = 0;
  }

  const ZEQUnicodeString multiSelection = Message("MultiSelection", " element(s) selected");
  ZEQUnicodeString summary;
  bool produced = true;
  if (n == 0) {
    summary = Message("ReadyForSelection", "Ready for selection");
  } else if (n == 1) {
    if (contexts.Size() > 0 && contexts[1]) {
      ZEQIAlias_var context(contexts[1]);
      if (!context.IsNull())
        summary = context->GetAlias();
    }
    if (!components[1]) {
      // Without a summary PromptStatus becomes 0, so the next run does not remove a line that was
      // never inserted.
      produced = false;
    } else {
      ZEQIAlias_var component(components[1]);
      if (component.IsNull()) {
        summary = Message("ReadyForSelection", "Ready for selection");
      } else {
        ZEQUnicodeString name = component->GetAlias();
        // Context "Root" and name "Part" give "Root(Part)"; with no name the context stands alone,
        // and with neither the default text gives "1 element(s) selected".
        if (!name.IsEmpty())
          summary = summary.IsEmpty() ? name : summary + "(" + name + ")";
        else if (summary.IsEmpty() && summary.BuildFromNum(1, "%d"))
          summary = summary + multiSelection;
      }
    }
  } else {
    produced = summary.BuildFromNum(n, "%d") != 0;
    if (produced)
      summary = summary + multiSelection;
  }
  // After a rejection both lists are already empty, so nothing is released twice.
  ReleaseAll(components);
  ReleaseAll(contexts);

  if (produced) {
    combo->SetLine(summary, 0, ZEQAfrComboWrapper::ModeInsert);
    combo->SetSelect(0, 1);
  }
  int written = produced ? 1 : 0;
  if (ZEQSysPreferenceRepository* repository = Repository())
    repository->WritePreference("PromptStatus", &written, 1);
}
