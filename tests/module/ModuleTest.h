// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TESTS_MODULE_TEST_H
#define ZEQ_TESTS_MODULE_TEST_H

#include "ComboLines.h"
#include "ComponentSet.h"
#include "HostReset.h"
#include "ScopedEnv.h"
#include "ZEQAfrComboWrapper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCmdStarter.h"
#include "ZEQCommandHeader.h"
#include "ZEQFrmEditor.h"
#include "ZEQFrmPLMComponent.h"
#include "ZEQFrmSelectionRoot.h"
#include "ZEQFrmWindow.h"
#include "ZEQPLMToolbarImpactAddin.h"
#include "ZEQPLMToolbarImpactBottomToolbarHeader.h"
#include "ZEQStaticIcons.h"
#include "ZEQSysPreferenceRepository.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// A host with the impact tool installed as the frame installs it: the
/// add-in's headers and its starter in the status bar. Windows opened then
/// get a bound copy of the combo header.
class ModuleTest : public ::testing::Test {
protected:
  void SetUp() override { zeq_test::ResetHost(); }
  void TearDown() override {
    ZEQApplicationFrame::Instance().Reset();
    if (addin_)
      addin_->Release();
    addin_ = nullptr;
    zeq_test::ResetHost();
  }

  /// CreateHeaders and CreateStatusBarAccess, as the frame calls them.
  void StartTool() {
    addin_ = static_cast<ZEQPLMToolbarImpactAddin*>(CreateAddinInstance());
    ASSERT_NE(addin_, nullptr);
    addin_->CreateHeaders();
    ZEQApplicationFrame::Instance().AddStatusBarAccess(addin_->CreateStatusBarAccess());
  }

  ZEQPLMToolbarImpactBottomToolbarHeader* Prototype() const {
    return static_cast<ZEQPLMToolbarImpactBottomToolbarHeader*>(
        ZEQCommandHeader::Find("PLMToolbarImpactHdr"));
  }

  /// Opens window `name` with an editor of the given kind.
  ZEQFrmWindow* Open(const std::string& name,
                     ZEQFrmEditor::TopElement top = ZEQFrmEditor::TopElement::Selection,
                     bool withCSO = true) {
    ZEQFrmEditor* editor = ZEQFrmEditor::Make(top, withCSO);
    ZEQFrmWindow* window = ZEQApplicationFrame::Instance().OpenWindow(name, editor);
    if (editor)
      editor->Release();
    return window;
  }

  /// The combo header copy made for `window`.
  ZEQPLMToolbarImpactBottomToolbarHeader* CopyFor(ZEQFrmWindow* window) const {
    auto copies = ZEQApplicationFrame::Instance().GetCopies(window);
    return copies.empty() ? nullptr
                          : static_cast<ZEQPLMToolbarImpactBottomToolbarHeader*>(copies.front());
  }

  void Select(ZEQFrmWindow* window, std::vector<ZEQFrmPLMComponent*> components,
              std::vector<ZEQFrmPLMComponent*> contexts = {}) {
    window->GetEditor()->Select(components, contexts);
  }

  static ZEQSysPreferenceRepository* Repository() {
    return ZEQSysPreferenceRepository::GetPreferenceRepository("ROQImpactCombo");
  }

  /// Stores a history group's names and types as an outside writer would.
  static void StoreHistory(const std::string& names, const std::string& types,
                           const std::string& base = "MRUName") {
    ZEQUnicodeString n(names.c_str()), t(types.c_str());
    Repository()->WritePreference(base.c_str(), &n);
    Repository()->WritePreference((base + "TYPE").c_str(), &t);
  }

  static int Flag(const char* key) {
    int value = -1;
    return Repository()->ReadPreference(key, &value, 1) == 1 ? value : -1;
  }

  static const ZEQAfrComboWrapper* Combo() {
    return ZEQApplicationFrame::Instance().FindCombo("PLMToolbarImpactHdr");
  }

  /// The combo as zeq_test::ComboLines renders it.
  static std::vector<std::string> Lines() { return zeq_test::ComboLines(Combo()); }

  ZEQPLMToolbarImpactAddin* addin_ = nullptr;
  zeq_test::ComponentSet parts_;
};

#endif
