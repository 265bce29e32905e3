// SPDX-License-Identifier: Apache-2.0
// A host built from the host layer loads the module library, installs the
// impact tool the way the frame does, follows a selection, and unloads it
// again leaving nothing behind.
#include "LoadedModule.h"

#include "ComponentSet.h"
#include "HostReset.h"
#include "LeakCheck.h"
#include "ScopedEnv.h"
#include "ZEQAfrComboWrapper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCmdStarter.h"
#include "ZEQCommandHeader.h"
#include "ZEQFillDictionary.h"
#include "ZEQFrmEditor.h"
#include "ZEQFrmWindow.h"
#include "ZEQIAfrStatusBarAddin.h"
#include "ZEQSysPreferenceRepository.h"

#include <gtest/gtest.h>

namespace {

// Returning std::string makes EXPECT_EQ compare the characters of a line with the literal, not two
// addresses.
std::string Text(const ZEQAfrComboWrapper& combo, int line) {
  return combo.GetLine(line).text.ConvertToChar();
}

} // namespace

TEST(EndToEndTest, LoadInstallSelectAndUnloadLeaveNothingBehind) {
  zeq_test::ResetHost();
  zeq_test::ScopedEnv clearHistory("ROQNav_IG_ClearHistory", "1");
  // Declared outside the block, so the counts are read after the locals inside it are destroyed.
  zeq_test::LeakCheck leaks;
  {
    zeq_test::ComponentSet parts;
    parts.Add("bolt", "Bolt");
    parts.Add("engine", "Engine");
    ZEQSysPreferenceRepository* repository =
        ZEQSysPreferenceRepository::GetPreferenceRepository("ROQImpactCombo");
    // Two slash-separated lists matched by position, here Pump with Part and Valve with Part; they
    // are stored before the library loads.
    ZEQUnicodeString names("Pump/Valve"), types("Part/Part");
    repository->WritePreference("MRUName", &names);
    repository->WritePreference("MRUNameTYPE", &types);

    LoadedModule library;
    ASSERT_NE(library.Module(), nullptr);
    ASSERT_EQ(library.Register(), 2);

    const auto* entry =
        ZEQFillDictionary::FindImplementation("ZEQIAfrStatusBarAddin", "PLMToolbarImpact");
    ASSERT_NE(entry, nullptr);
    IUnknown* made = entry->creator(nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    // static_cast checks nothing at run time, so the creator must return the object as exactly
    // this interface.
    auto* addin = static_cast<ZEQIAfrStatusBarAddin*>(made);
    addin->CreateHeaders();
    ZEQCmdStarter* starter = addin->CreateStatusBarAccess();
    ASSERT_NE(starter, nullptr);
    EXPECT_EQ(starter->GetCommand(), ZEQString("PLMToolbarImpactHdr"));
    ZEQApplicationFrame& frame = ZEQApplicationFrame::Instance();
    frame.AddStatusBarAccess(starter);

    ZEQFrmEditor* editor = ZEQFrmEditor::Make(ZEQFrmEditor::TopElement::Selection, true);
    ZEQFrmWindow* window = frame.OpenWindow("Document1", editor);
    // Gives up the test's own reference; the later Select relies on the window keeping the editor
    // alive.
    editor->Release();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(frame.GetCopies(window).size(), 1u);

    editor->Select({parts["bolt"]}, {parts["engine"]});
    const ZEQAfrComboWrapper* combo = frame.FindCombo("PLMToolbarImpactHdr");
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetLineCount(), 5);
    EXPECT_EQ(Text(*combo, 0), "--- Click here to clear history ---");
    EXPECT_EQ(Text(*combo, 1), " ");
    // The second list comes first in the text: engine outside, bolt in the parentheses.
    EXPECT_EQ(Text(*combo, 2), "Engine(Bolt)");
    EXPECT_EQ(Text(*combo, 3), "Valve");
    EXPECT_EQ(Text(*combo, 4), "Pump");
    EXPECT_EQ(combo->GetSelect(), 2);

    // The host closes: copies, headers, starter, add-in; then unloads.
    frame.Shutdown();
    // Must come before Unload, since the add-in's code lives in the library.
    addin->Release();
    EXPECT_TRUE(library.Unload());
  }
  ZEQApplicationFrame::Instance().Reset();
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
  zeq_test::ResetHost();
}
