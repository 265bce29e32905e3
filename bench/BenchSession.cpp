// SPDX-License-Identifier: Apache-2.0
#include "BenchSession.h"

#include "BenchData.h"
#include "HostReset.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCmdStarter.h"
#include "ZEQFrmEditor.h"
#include "ZEQFrmSelectionRoot.h"
#include "ZEQFrmWindow.h"
#include "ZEQPLMToolbarImpactAddin.h"
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"
#include "ZEQStaticIcons.h"
#include "ZEQSysPreferenceRepository.h"

#include <cstdlib>

// Builds the host in the order the tool needs: a reset host, the icons and stored history, the
// add-in with its headers, then the window whose copy is kept, and last the selection.
BenchSession::BenchSession(int selected, int history) {
  unsetenv("ROQNav_IG_ClearHistory");
  zeq_test::ResetHost();
  for (const std::string& icon : BenchData::KnownIcons())
    ZEQStaticIcons::Add(icon);
  // Stored before the add-in and window exist, so that they find the history in place.
  BenchData::WriteHistory(*Repository(), history);

  addin_ = static_cast<ZEQPLMToolbarImpactAddin*>(CreateAddinInstance());
  addin_->CreateHeaders();
  ZEQApplicationFrame::Instance().AddStatusBarAccess(addin_->CreateStatusBarAccess());
  ZEQFrmEditor* editor = ZEQFrmEditor::Make(ZEQFrmEditor::TopElement::Selection, true);
  window_ = ZEQApplicationFrame::Instance().OpenWindow("W1", editor);
  // Gives up this function's own reference; the editor is used again below and lives on through
  // the window.
  editor->Release();
  // Taking the front needs at least one copy in the window, so the headers are created before it
  // opens.
  copy_ = static_cast<ZEQPLMToolbarImpactBottomToolbarHeader*>(
      ZEQApplicationFrame::Instance().GetCopies(window_).front());

  for (int i = 0; i < selected; ++i) {
    // With three selected, c0 and c1 are accepted and c2 is rejected; a single one stays accepted.
    const bool last = selected > 1 && i == selected - 1;
    components_.push_back(
        parts_.Add("c" + std::to_string(i), BenchData::ComponentName(i),
                   last ? BenchData::RejectedType() : BenchData::AcceptedType(i)));
  }
  if (selected > 0)
    contexts_.push_back(parts_.Add("context", "Engine assembly 7", "AssemblyInstance"));
  // With none selected both lists are empty, and the empty selection is still made.
  editor->Select(components_, contexts_);
}

BenchSession::~BenchSession() {
  // The frame lets go of its windows and headers before the add-in is released, and the host is
  // reset last. The pointers kept here are not to be used after this.
  ZEQApplicationFrame::Instance().Reset();
  addin_->Release();
  zeq_test::ResetHost();
}

ZEQFrmSelectionRoot* BenchSession::Root() const {
  return window_->GetEditor()->GetSelectionRoot();
}

ZEQAfrComboWrapper* BenchSession::Combo() const {
  return ZEQApplicationFrame::Instance().GetCombo("PLMToolbarImpactHdr");
}

ZEQSysPreferenceRepository* BenchSession::Repository() {
  return ZEQSysPreferenceRepository::GetPreferenceRepository("ROQImpactCombo");
}

void BenchSession::ResetLoadingStatus() {
  // The status is written as an array of one integer, hence the address and the count.
  int zero = 0;
  Repository()->WritePreference("LoadingStatus", &zero, 1);
}
