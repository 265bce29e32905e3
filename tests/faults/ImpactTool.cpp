// SPDX-License-Identifier: Apache-2.0
#include "ImpactTool.h"

#include "ComboLines.h"
#include "ZEQAfrComboWrapper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCmdStarter.h"
#include "ZEQCommandHeader.h"
#include "ZEQFrmWindow.h"
#include "ZEQPLMToolbarImpactAddin.h"
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"
#include "ZEQSysPreferenceRepository.h"

#include <cctype>

namespace zeq_test {

// Brings the impact add-in up by hand: make it, let it create its headers, then give its status
// bar access to the frame. Install comes before the helpers that look up the combo or its header,
// which otherwise find none. The static helpers work on the shared frame and preference
// repository, so what they change is not tied to one tool.
ImpactTool::~ImpactTool() {
  ZEQApplicationFrame::Instance().Reset();
  if (addin_)
    addin_->Release();
}

bool ImpactTool::CreateAddin() {
  addin_ = static_cast<ZEQPLMToolbarImpactAddin*>(CreateAddinInstance());
  return addin_ != nullptr;
}

void ImpactTool::Install() {
  // An add-in made earlier through CreateAddin is reused, while a null one is tried for once more
  // here.
  if (!addin_ && !CreateAddin())
    return;
  addin_->CreateHeaders();
  ZEQApplicationFrame::Instance().AddStatusBarAccess(addin_->CreateStatusBarAccess());
}

ZEQPLMToolbarImpactBottomToolbarHeader* ImpactTool::Prototype() {
  return static_cast<ZEQPLMToolbarImpactBottomToolbarHeader*>(
      ZEQCommandHeader::Find("PLMToolbarImpactHdr"));
}

ZEQFrmWindow* ImpactTool::Open(const std::string& name, ZEQFrmEditor::TopElement top,
                               bool withCSO) {
  ZEQFrmEditor* editor = ZEQFrmEditor::Make(top, withCSO);
  if (!editor)
    return nullptr;
  ZEQFrmWindow* window = ZEQApplicationFrame::Instance().OpenWindow(name, editor);
  // Gives back the reference from Make whether or not a window came back, so a failed open does
  // not keep the editor alive.
  editor->Release();
  return window;
}

ZEQPLMToolbarImpactBottomToolbarHeader* ImpactTool::CopyFor(ZEQFrmWindow* window) {
  // The cast below is unchecked and relies on the combo header being the first copy the frame
  // lists for the window.
  auto copies = ZEQApplicationFrame::Instance().GetCopies(window);
  return copies.empty() ? nullptr
                        : static_cast<ZEQPLMToolbarImpactBottomToolbarHeader*>(copies.front());
}

ZEQSysPreferenceRepository* ImpactTool::Repository() {
  return ZEQSysPreferenceRepository::GetPreferenceRepository("ROQImpactCombo");
}

void ImpactTool::StoreHistory(const std::string& names, const std::string& types) {
  ZEQUnicodeString n(names.c_str()), t(types.c_str());
  Repository()->WritePreference("MRUName", &n);
  Repository()->WritePreference("MRUNameTYPE", &t);
}

std::string ImpactTool::Stored(const std::string& key) {
  const ZEQPreferenceValue* value = Repository()->Find(key);
  if (!value || value->kind != ZEQPreferenceValue::Text)
    return "(none)";
  return value->text.ConvertToChar();
}

int ImpactTool::Flag(const char* key) {
  const ZEQPreferenceValue* value = Repository()->Find(key);
  // A missing key, another kind of value and an integer list of any length but one all give -1.
  if (!value || value->kind != ZEQPreferenceValue::Integers || value->integers.size() != 1)
    return -1;
  return value->integers[0];
}

void ImpactTool::SetFlag(const char* key, int value) {
  // Stored as a list of one integer, the only shape that Flag reads back.
  Repository()->WritePreference(key, &value, 1);
}

const ZEQAfrComboWrapper* ImpactTool::Combo() {
  return ZEQApplicationFrame::Instance().FindCombo("PLMToolbarImpactHdr");
}

std::vector<std::string> ImpactTool::Lines() {
  return ComboLines(Combo());
}

std::string TestName(const std::string& text) {
  std::string name = text;
  // "writes refused, stale flags" becomes "writes_refused__stale_flags", so texts that differ only
  // in punctuation get the same name.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)))
      c = '_';
  return name;
}

} // namespace zeq_test
