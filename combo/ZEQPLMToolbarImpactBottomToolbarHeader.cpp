// SPDX-License-Identifier: Apache-2.0
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"

#include "ImpactComboStore.h"
#include "MetaClassCache.h"
#include "ReleaseOnUnwind.h"
#include "SummaryLineIndex.h"
#include "ZEQAfrComboWrapper.h"
#include "ZEQCSO.h"
#include "ZEQCSOChangeNotification.h"
#include "ZEQCallbacks.h"
#include "ZEQFrmEditor.h"
#include "ZEQFrmLayout.h"
#include "ZEQFrmWindow.h"
#include "ZEQGetEnv.h"
#include "ZEQIImmExtendedSelection.h"
#include "ZEQPathElement.h"
#include "ZEQSysPreferenceRepository.h"

// Keeps the impact combo in step with the editor it is bound to. The constructor by identifier
// prepares state shared by later headers, and Clone makes copies that bind themselves in Bind,
// which subscribes to CSO and window notifications. Those handlers, and RefreshCombo, all lead to
// UpdateCombo. ComboSelected handles the clear-history line, whose switch is this variable: 0
// turns it off. The preference repository named below holds the history groups and is saved when a
// header is destroyed.
std::int32_t SummaryLineIndex = 0;

namespace {

const char* const RepositoryName = "ROQImpactCombo";

using Header = ZEQPLMToolbarImpactBottomToolbarHeader;

// Turns a pointer to a method of this class into the general subscriber type AddCallback takes.
// The cast is valid only while the subscribing object really is a Header, as it is in Bind.
ZEQSubscriberMethod Callback(void (Header::*method)(const char*, void*, ZEQNotification*, void*,
                                                    int)) {
  return static_cast<ZEQSubscriberMethod>(method);
}

} // namespace

ZEQPLMToolbarImpactBottomToolbarHeader::ZEQPLMToolbarImpactBottomToolbarHeader(
    const ZEQString& identifier)
    : ZEQAfrBottomToolbarHeader(identifier), CSO(nullptr), CurrentWindow(nullptr),
      ExtendedSelection(nullptr) {
  // A set variable gives 2 and an unset one 0. Copies only read the value, so it has to be in
  // place before a line is selected.
  SummaryLineIndex = ZEQGetEnv("ROQNav_IG_ClearHistory") ? 2 : 0;
  SetComboIcon(1);
  SetAvailability(32u, static_cast<ZEQFrmState>(1));
  int zero = 0;
  WriteLoadingStatus(zero);
  WritePromptStatus(zero);
  // "MRUName" is left alone here; only ComboSelected empties it as well.
  if (ZEQSysPreferenceRepository::GetPreferenceRepository(RepositoryName)) {
    ClearHistoryGroup(ZEQUnicodeString("NoHost"));
    ClearHistoryGroup(ZEQUnicodeString("MultiSelection"));
  }
}

ZEQPLMToolbarImpactBottomToolbarHeader::ZEQPLMToolbarImpactBottomToolbarHeader(
    ZEQCommandHeader* original)
    : ZEQAfrBottomToolbarHeader(original), CSO(nullptr), CurrentWindow(nullptr),
      ExtendedSelection(nullptr) {
  SetComboIcon(1);
  SetAvailability(32u, static_cast<ZEQFrmState>(1));
  // Bind comes last because it can already refill the combo through CSOChangedCB.
  Bind();
}

// Works in stages, and each stage may find nothing: without an editor all three members stay null,
// and with an empty path no callback is added.
void ZEQPLMToolbarImpactBottomToolbarHeader::Bind() {
  ZEQFrmEditor* editor = GetEditor();
  if (!editor)
    return;
  // A binding left by an exception keeps no reference to the selection.
  ReleaseOnUnwind<ZEQIImmExtendedSelection> guard(ExtendedSelection);
  ZEQPathElement path(editor->GetActivePath());
  if (path.GetSize() != 0) {
    path.InitToTopElement();
    ZEQBaseUnknown* first = path.NextChildElement();
    if (first) {
      void* received = nullptr;
      HRESULT rc = first->QueryInterface(IID_ZEQIImmExtendedSelection, &received);
      // Stored in the member before the result is checked, so that the guard covers the reference
      // as soon as it exists.
      ExtendedSelection = static_cast<ZEQIImmExtendedSelection*>(received);
      if (SUCCEEDED(rc) && ExtendedSelection) {
        // The CSO is bound only when the first path element offers the selection interface.
        // Otherwise it stays null and CSOChangedCB returns at once.
        CSO = editor->GetCSO();
        if (CSO)
          AddCallback(this, CSO, ZEQCSOChangeNotification::ClassName(),
                      Callback(&Header::CSOChangedCB), nullptr);
        if (ZEQFrmLayout* layout = ZEQFrmLayout::GetCurrentLayout())
          AddCallback(this, layout, ZEQFrmWindow::WINDOW_DELETED(),
                      Callback(&Header::WindowDeletedCB), nullptr);
      }
    }
    // Outside the selection test on purpose of order: the window is recorded and its activation
    // followed even when the element offers no selection.
    if (ZEQFrmLayout* layout = ZEQFrmLayout::GetCurrentLayout()) {
      CurrentWindow = layout->GetCurrentWindow();
      AddCallback(this, layout, ZEQFrmWindow::WINDOW_ACTIVATED(),
                  Callback(&Header::WindowActivatedCB), nullptr);
    }
  }
  // Calls the handler directly for the first fill; it uses none of its arguments, so nulls will
  // do.
  if (CSO)
    CSOChangedCB(nullptr, nullptr, nullptr, nullptr, 0);
  guard.Dismiss();
}

ZEQPLMToolbarImpactBottomToolbarHeader::~ZEQPLMToolbarImpactBottomToolbarHeader() {
  if (ZEQSysPreferenceRepository* repository =
          ZEQSysPreferenceRepository::GetPreferenceRepository(RepositoryName))
    repository->SaveRepository(nullptr);
  // Both pointers are borrowed and are simply forgotten, while the selection carries the reference
  // gained by QueryInterface.
  CurrentWindow = nullptr;
  CSO = nullptr;
  if (ExtendedSelection) {
    ExtendedSelection->Release();
    ExtendedSelection = nullptr;
  }
}

ZEQMetaClass* ZEQPLMToolbarImpactBottomToolbarHeader::CreateMetaObject() {
  return MetaClass.Get("ZEQPLMToolbarImpactBottomToolbarHeader", TypeOfClassImplementation,
                       &ZEQAfrBottomToolbarHeader::MetaObject, "ZEQNull",
                       sizeof(ZEQPLMToolbarImpactBottomToolbarHeader));
}

ZEQMetaClass* ZEQPLMToolbarImpactBottomToolbarHeader::GetMetaObject() const {
  return MetaObject();
}

ZEQClassIdentity ZEQPLMToolbarImpactBottomToolbarHeader::GetClassIdentity() const {
  return IdentityOf(MetaObject());
}

int ZEQPLMToolbarImpactBottomToolbarHeader::IsAKindOf(const char* className) const {
  return KindOf(MetaObject(), className);
}

ZEQCommandHeader* ZEQPLMToolbarImpactBottomToolbarHeader::Clone() {
  // The pointer argument picks the constructor that binds, so the copy acquires its own selection
  // reference instead of sharing this one's.
  return new ZEQPLMToolbarImpactBottomToolbarHeader(static_cast<ZEQCommandHeader*>(this));
}

ZEQString ZEQPLMToolbarImpactBottomToolbarHeader::GetResourceFile(int level) {
  static const ZEQString resourceFile("ZEQPLMToolbarImpactBottomToolbarHeader");
  if (level <= 0)
    return resourceFile;
  return ZEQAfrBottomToolbarHeader::GetResourceFile(level - 1);
}

const char* ZEQPLMToolbarImpactBottomToolbarHeader::GetFrameworkName() {
  return "ZEQImmROQNavBaseUI";
}

void ZEQPLMToolbarImpactBottomToolbarHeader::RefreshCombo() {
  UpdateCombo(0);
}

void ZEQPLMToolbarImpactBottomToolbarHeader::ComboSelected(int line) {
  if (SummaryLineIndex == 0 || line != 0)
    return;
  if (!ZEQSysPreferenceRepository::GetPreferenceRepository(RepositoryName))
    return;
  // The groups are emptied before the refill, and also when there is no combo to refill.
  ClearHistoryGroup(ZEQUnicodeString("NoHost"));
  ClearHistoryGroup(ZEQUnicodeString("MultiSelection"));
  ClearHistoryGroup(ZEQUnicodeString("MRUName"));
  if (ZEQAfrComboWrapper* combo = GetCombo()) {
    combo->ClearLine();
    UpdateCombo(0);
  }
}

void ZEQPLMToolbarImpactBottomToolbarHeader::CSOChangedCB(const char*, void*, ZEQNotification*,
                                                          void*, int) {
  if (!CSO)
    return;
  // Retries the lookup if Bind found no window, since the two window handlers match nothing while
  // this is null.
  if (!CurrentWindow)
    if (ZEQFrmLayout* layout = ZEQFrmLayout::GetCurrentLayout())
      CurrentWindow = layout->GetCurrentWindow();
  UpdateCombo(0);
}

void ZEQPLMToolbarImpactBottomToolbarHeader::WindowActivatedCB(const char*, void* sender,
                                                               ZEQNotification*, void*, int) {
  // The layout reports for its windows in general, so the sender's address picks out the bound
  // one. Nothing is dereferenced.
  if (CurrentWindow && static_cast<void*>(CurrentWindow) == sender)
    UpdateCombo(0);
}

void ZEQPLMToolbarImpactBottomToolbarHeader::WindowDeletedCB(const char*, void* sender,
                                                             ZEQNotification*, void*, int) {
  // The argument 1 makes the refill ignore the selection, as the window showing it is going away.
  if (CurrentWindow && static_cast<void*>(CurrentWindow) == sender)
    UpdateCombo(1);
}
