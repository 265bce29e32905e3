// SPDX-License-Identifier: Apache-2.0
// The frame's objects as a module meets them: paths, editors and their
// selection, components, aliases, types and icons.
#include "HostTest.h"

#include "ComponentSet.h"
#include "HostMonitor.h"
#include "LeakCheck.h"
#include "ZEQCSO.h"
#include "ZEQCSOChangeNotification.h"
#include "ZEQCallbacks.h"
#include "ZEQFrmAdpType.h"
#include "ZEQFrmEditor.h"
#include "ZEQFrmPLMComponent.h"
#include "ZEQFrmSelectionRoot.h"
#include "ZEQIAlias_var.h"
#include "ZEQIImmExtendedSelection.h"
#include "ZEQListPtrZEQIPLMComponent.h"
#include "ZEQPLMTypeDescriptor.h"
#include "ZEQPathElement.h"
#include "ZEQPixelImage.h"
#include "ZEQStaticIcons.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Works on the frame's small objects directly, with no window opened, and judges them mainly by
// results and reference counts. Tests that create objects either take a LeakCheck first, so that
// whatever is left over shows as a difference at the end, or build their components in a
// ComponentSet, which tells how many references others hold on each. Editors tie the pieces
// together: an editor gives a path whose top element may answer for the selection, and Select puts
// components into that selection. The icon tests stand apart and deal only with the set of known
// names.
class FrameObjectsTest : public HostTest {};

/// Counts CSO change notifications and keeps the last sender and notification kind.
class ChangeWatcher : public ZEQEventSubscriber {
public:
  // IsAKindOf answers with an int, 1 for a match. A null notification is recorded as not being a
  // change rather than followed.
  void OnChange(const char* event, void* sender, ZEQNotification* notification, void*, int) {
    ++changes;
    lastEvent = event;
    lastSender = sender;
    notificationIsAChange =
        notification && notification->IsAKindOf("ZEQCSOChangeNotification") == 1;
  }
  int changes = 0;
  std::string lastEvent;
  // Kept as a bare address for comparison; no reference is taken, so it must not be followed.
  void* lastSender = nullptr;
  bool notificationIsAChange = false;
};

// Gives back the one reference per element that GetSelection hands to its caller. Slots are
// numbered from 1 to Size() inclusive, and null slots are skipped.
void ReleaseAll(ZEQListPtrZEQIPLMComponent& list) {
  for (int i = 1; i <= list.Size(); ++i)
    if (list[i])
      list[i]->Release();
  list.RemoveAll(1);
}

} // namespace

// Follows one count through the scopes: top starts at 1, goes to 2 with path, to 4 with copy and
// assigned, back to 2 when the inner block ends and to 1 when path goes.
TEST_F(FrameObjectsTest, PathsHoldTheirElementsAndHandThemOutUnreferenced) {
  // Taken before the first object is made, so everything this test creates counts as new.
  zeq_test::LeakCheck leaks;
  auto* top = new ZEQBaseUnknown;
  auto* child = new ZEQBaseUnknown;
  {
    ZEQPathElement path({top, nullptr, child});
    EXPECT_EQ(path.GetSize(), 2) << "null elements are left out";
    EXPECT_EQ(top->GetReferenceCount(), 2u);
    {
      ZEQPathElement copy(path);
      // Built empty and then assigned, so that assignment is tested apart from copy construction.
      ZEQPathElement assigned;
      assigned = path;
      EXPECT_EQ(top->GetReferenceCount(), 4u) << "each copy holds its own";
      copy.InitToTopElement();
      EXPECT_EQ(copy.NextChildElement(), top);
      EXPECT_EQ(copy.NextChildElement(), child);
      // Running past the last element gives null, which is how a caller's loop knows to stop.
      EXPECT_EQ(copy.NextChildElement(), nullptr);
      EXPECT_EQ(top->GetReferenceCount(), 4u) << "iteration gives no reference";
      copy.InitToTopElement();
      EXPECT_EQ(copy.NextChildElement(), top) << "iteration restarts at the top";
    }
    EXPECT_EQ(top->GetReferenceCount(), 2u);
  }
  EXPECT_EQ(top->GetReferenceCount(), 1u);
  top->Release();
  child->Release();

  ZEQPathElement empty;
  EXPECT_EQ(empty.GetSize(), 0);
  empty.InitToTopElement();
  EXPECT_EQ(empty.NextChildElement(), nullptr);
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
}

TEST_F(FrameObjectsTest, EditorsOfEachKind) {
  zeq_test::LeakCheck leaks;
  struct Case {
    const char* what;
    // Chooses what Make puts at the top of the active path: an element with the selection
    // interface, one without it, or nothing.
    ZEQFrmEditor::TopElement top;
    bool withCSO;
    int pathSize;
    // One expectation for three answers that must agree: the QueryInterface result, the pointer it
    // fills in, and whether Select succeeds.
    bool offersSelection;
  } cases[] = {
      {"selection root with CSO", ZEQFrmEditor::TopElement::Selection, true, 1, true},
      {"selection root without CSO", ZEQFrmEditor::TopElement::Selection, false, 1, true},
      {"plain top element", ZEQFrmEditor::TopElement::Plain, true, 1, false},
      {"empty path", ZEQFrmEditor::TopElement::None, true, 0, false},
  };
  for (const Case& c : cases) {
    ZEQFrmEditor* editor = ZEQFrmEditor::Make(c.top, c.withCSO);
    ASSERT_NE(editor, nullptr) << c.what;
    EXPECT_EQ(editor->GetCSO() != nullptr, c.withCSO) << c.what;
    // The path holds its own reference on the top element. It outlives the editor's Release below
    // and lets go at the end of each iteration, before the leak check runs.
    ZEQPathElement path = editor->GetActivePath();
    ASSERT_EQ(path.GetSize(), c.pathSize) << c.what;
    path.InitToTopElement();
    ZEQBaseUnknown* top = path.NextChildElement();
    void* selection = nullptr;
    // An empty path has no element to ask, so E_FAIL stands for the refusal and the same checks
    // serve all four cases.
    HRESULT rc = top ? top->QueryInterface(IID_ZEQIImmExtendedSelection, &selection) : E_FAIL;
    EXPECT_EQ(SUCCEEDED(rc), c.offersSelection) << c.what;
    EXPECT_EQ(selection != nullptr, c.offersSelection) << c.what;
    if (selection)
      static_cast<ZEQIImmExtendedSelection*>(selection)->Release();
    // Selecting nothing is still a valid selection: only the lack of a selection root makes this
    // fail, not the empty lists or a missing CSO.
    EXPECT_EQ(editor->Select({}, {}), c.offersSelection) << c.what;
    editor->Release();
  }
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
}

// Fails the first allocation, then the second, and so on up to the sixth. For each k Make must
// return either null or an editor with both its CSO and its selection root; the leak check at the
// end shows that a failed Make gave back the parts it had already built.
TEST_F(FrameObjectsTest, NoMemoryAtAnyStepMakesNoHalfEditor) {
  zeq_test::LeakCheck leaks;
  for (long k = 1; k <= 6; ++k) {
    HostMonitor::Instance().FailAllocationAt(k);
    ZEQFrmEditor* editor = ZEQFrmEditor::Make(ZEQFrmEditor::TopElement::Selection, true);
    // Disarms the failure. If Make used fewer than k allocations, the failure would otherwise
    // still be pending and hit a later, unrelated one.
    HostMonitor::Instance().FailAllocationAt(0);
    if (!editor)
      continue;
    EXPECT_NE(editor->GetCSO(), nullptr) << "allocation " << k;
    EXPECT_NE(editor->GetSelectionRoot(), nullptr) << "allocation " << k;
    editor->Release();
  }
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
}

TEST_F(FrameObjectsTest, SelectingAnnouncesTheChangeWithTheCSOAsSender) {
  zeq_test::ComponentSet parts;
  ZEQFrmPLMComponent* bolt = parts.Add("bolt", "Bolt");
  ZEQFrmPLMComponent* engine = parts.Add("engine", "Engine");
  ZEQFrmEditor* editor = ZEQFrmEditor::Make(ZEQFrmEditor::TopElement::Selection, true);
  auto* watcher = new ChangeWatcher;
  // The subscription is on the editor's CSO, which is therefore also the sender expected below.
  AddCallback(watcher, editor->GetCSO(), ZEQCSOChangeNotification::ClassName(),
              static_cast<ZEQSubscriberMethod>(&ChangeWatcher::OnChange), nullptr);

  // One call sets both the components and the contexts, yet announces a single change. The null is
  // passed on purpose, to see that its slot is kept.
  ASSERT_TRUE(editor->Select({bolt, nullptr}, {engine}));
  EXPECT_EQ(watcher->changes, 1);
  EXPECT_EQ(watcher->lastEvent, ZEQCSOChangeNotification::ClassName());
  EXPECT_EQ(watcher->lastSender, editor->GetCSO());
  EXPECT_TRUE(watcher->notificationIsAChange);

  // The selection hands out one reference per element, null slots as null.
  ZEQListPtrZEQIPLMComponent components(0), contexts(0);
  // Fills both lists and adds a reference for each non-null element, which the caller must
  // release. The lists count from 1, so bolt is components[1] and the null slot is components[2].
  ASSERT_TRUE(SUCCEEDED(editor->GetSelectionRoot()->GetSelection(components, contexts)));
  ASSERT_EQ(components.Size(), 2);
  ASSERT_EQ(contexts.Size(), 1);
  EXPECT_EQ(components[1], static_cast<ZEQIPLMComponent*>(bolt));
  EXPECT_EQ(components[2], nullptr);
  EXPECT_EQ(contexts[1], static_cast<ZEQIPLMComponent*>(engine));
  EXPECT_EQ(parts.ExtraReferences("bolt"), 2) << "the root's and the list's";
  ReleaseAll(components);
  ReleaseAll(contexts);
  // The list's reference is gone and the root's remains: 2 - 1 = 1.
  EXPECT_EQ(parts.ExtraReferences("bolt"), 1);

  ASSERT_TRUE(editor->Select({}, {}));
  EXPECT_EQ(parts.ExtraReferences("bolt"), 0) << "a new selection drops the old";
  EXPECT_EQ(parts.ExtraReferences("engine"), 0);
  // Clearing the selection is announced as well, making two changes in all.
  EXPECT_EQ(watcher->changes, 2);
  watcher->Release();
  editor->Release();
}

// The selection must take its new references before it drops the old ones. Done the other way
// round, bolt would fall to zero and be destroyed while it is being selected again.
TEST_F(FrameObjectsTest, SelectingTheSameComponentsAgainKeepsThemAlive) {
  zeq_test::LeakCheck leaks;
  auto* bolt = new ZEQFrmPLMComponent(ZEQUnicodeString("Bolt"), nullptr, true);
  ZEQFrmEditor* editor = ZEQFrmEditor::Make(ZEQFrmEditor::TopElement::Selection, false);
  // The same component is used as component and as context, and each use holds a reference: 1 from
  // new plus 2 makes 3, and the Release below leaves 2.
  ASSERT_TRUE(editor->Select({bolt}, {bolt}));
  bolt->Release(); // the selection holds the only references now
  ASSERT_EQ(bolt->GetReferenceCount(), 2u);
  ASSERT_TRUE(editor->Select({bolt}, {bolt}));
  EXPECT_EQ(bolt->GetReferenceCount(), 2u);
  // Reads from the object itself, to show that it is still alive and not merely that its count
  // looks right.
  EXPECT_EQ(bolt->GetAlias(), "Bolt");
  editor->Release();
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
}

TEST_F(FrameObjectsTest, AliasHolderHoldsTheAliasOrNull) {
  zeq_test::ComponentSet parts;
  ZEQFrmPLMComponent* bolt = parts.Add("bolt", "Bolt");
  // Made with false as the last argument, this component does not offer the alias interface, so
  // the holder below stays empty.
  ZEQFrmPLMComponent* mute = parts.Add("mute", "Mute", "Part", false);
  {
    // The constructor queries the component for its alias. On success the holder keeps the single
    // reference that the query gave and releases it in its destructor.
    ZEQIAlias_var alias(static_cast<ZEQIPLMComponent*>(bolt));
    ASSERT_FALSE(!alias);
    EXPECT_FALSE(alias.IsNull());
    EXPECT_EQ(alias->GetAlias(), "Bolt");
    EXPECT_EQ(alias.QueryResult(), S_OK);
    EXPECT_EQ(parts.ExtraReferences("bolt"), 1);
  }
  EXPECT_EQ(parts.ExtraReferences("bolt"), 0) << "released when the holder goes";
  {
    ZEQIAlias_var alias(static_cast<ZEQIPLMComponent*>(mute));
    EXPECT_TRUE(!alias);
    EXPECT_EQ(alias.Get(), nullptr);
    // Failing HRESULTs are negative and S_OK is 0, so less than zero means failure whatever the
    // exact code.
    EXPECT_LT(alias.QueryResult(), 0);
  }
  EXPECT_EQ(parts.ExtraReferences("mute"), 0);
  // A null component is accepted and ends like a failed query: no alias and a negative result.
  ZEQIAlias_var none(nullptr);
  EXPECT_TRUE(none.IsNull());
  EXPECT_LT(none.QueryResult(), 0);
}

// Components of one modeler name share one type object, each object starts
// a cache line (what a refresh reads of it lies there), and the types go with
// the last component that holds them.
TEST_F(FrameObjectsTest, ComponentsOfOneTypeShareItsObject) {
  zeq_test::LeakCheck leaks;
  {
    // The set lives in an inner block, so its components and types are destroyed before the leak
    // check reads its figures.
    zeq_test::ComponentSet parts;
    ZEQFrmPLMComponent* bolt = parts.Add("bolt", "Bolt", "Fastener");
    ZEQFrmPLMComponent* nut = parts.Add("nut", "Nut", "Fastener");
    ZEQFrmPLMComponent* shaft = parts.Add("shaft", "Shaft", "Shaft");
    EXPECT_EQ(bolt->Type(), nut->Type());
    EXPECT_NE(bolt->Type(), shaft->Type());
    // bolt and nut hold one each and the set one more, 3 in all; shaft has a type of its own and
    // adds nothing here.
    EXPECT_EQ(bolt->Type()->GetReferenceCount(), 3u) << "each component's and the set's";
    for (const void* object : {static_cast<const void*>(bolt), static_cast<const void*>(nut),
                               static_cast<const void*>(bolt->Type())})
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object) % 64, 0u);
  }
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
}

TEST_F(FrameObjectsTest, AComponentGivesItsTypeWithOneReference) {
  zeq_test::ComponentSet parts;
  ZEQFrmPLMComponent* bolt = parts.Add("bolt", "Bolt", "ROQDECSim");
  // With a null modeler name the component has no type, which the failure checks below need.
  ZEQFrmPLMComponent* untyped = parts.Add("untyped", "Untyped", nullptr);

  // The later checks are relative to this number, so they hold however many references the set
  // keeps.
  const ULONG held = bolt->Type()->GetReferenceCount(); // the component's and the set's
  ZEQIAdpType* type = nullptr;
  ASSERT_EQ(bolt->GetAdpType(type), S_OK);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(bolt->Type()->GetReferenceCount(), held + 1) << "one more, the caller's";
  ZEQUnicodeString modeler("untouched");
  // The temporary descriptor leaves no reference behind: after the caller's Release the count is
  // back at held.
  EXPECT_EQ(ZEQPLMTypeDescriptor(type).GetModelerName(modeler), S_OK);
  EXPECT_EQ(modeler, "ROQDECSim");
  type->Release();
  EXPECT_EQ(bolt->Type()->GetReferenceCount(), held);

  // An address that is no type at all, used only to see it overwritten. On failure GetAdpType must
  // set the caller's pointer to null rather than leave the old value there.
  auto* garbage = reinterpret_cast<ZEQIAdpType*>(&parts);
  type = garbage;
  EXPECT_LT(untyped->GetAdpType(type), 0);
  EXPECT_EQ(type, nullptr);
  modeler = "untouched";
  // The name behaves differently from the type pointer: a failed GetModelerName leaves the
  // caller's string as it was.
  EXPECT_LT(ZEQPLMTypeDescriptor(nullptr).GetModelerName(modeler), 0);
  EXPECT_EQ(modeler, "untouched");
}

TEST_F(FrameObjectsTest, ComponentsAnswerOnlyTheirInterfaces) {
  zeq_test::ComponentSet parts;
  ZEQFrmPLMComponent* bolt = parts.Add("bolt", "Bolt");
  struct Case {
    const IID& iid;
    bool offered;
  } cases[] = {{IID_ZEQIPLMComponent, true},
               {IID_ZEQIAlias, true},
               {IID_IUnknown, true},
               {IID_ZEQIAdpType, false},
               {IID_ZEQIImmExtendedSelection, false}};
  for (const Case& c : cases) {
    void* out = nullptr;
    HRESULT rc = bolt->QueryInterface(c.iid, &out);
    EXPECT_EQ(SUCCEEDED(rc), c.offered) << FormatGUID(c.iid);
    EXPECT_EQ(out != nullptr, c.offered) << FormatGUID(c.iid);
    // The interfaces share the component's count, so the reference can be given back through bolt
    // without casting out to the right type.
    if (out)
      bolt->Release();
  }
  EXPECT_EQ(parts.ExtraReferences("bolt"), 0);
}

TEST_F(FrameObjectsTest, StaticIconsAnswerOnlyFromTheKnownSet) {
  // Only names added beforehand can be asked for; without this line the lookups of I_Part would
  // give null too.
  ASSERT_TRUE(ZEQStaticIcons::Add("I_Part"));
  ZEQPixelImage* icon = ZEQGetStaticIcon("I_Part", 16, 1.0);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetName(), "I_Part");
  EXPECT_EQ(icon->GetSize(), 16);
  EXPECT_EQ(ZEQGetStaticIcon("I_Part", 16, 1.0), icon) << "the frame keeps one image";
  // The size is multiplied by the scale: 16 * 2.0 = 32.
  EXPECT_EQ(ZEQGetStaticIcon("I_Part", 16, 2.0)->GetSize(), 32);

  // Matching is exact: a change of case, a trailing space or a path that ends in a known name
  // finds nothing, and a null name is answered with null.
  const char* unknown[] = {"I_part", "I_Part ",         "I_Valve",
                           "",       "../icons/I_Part", "/usr/share/icons/I_Part.png",
                           nullptr};
  for (const char* name : unknown)
    EXPECT_EQ(ZEQGetStaticIcon(name, 16, 1.0), nullptr) << (name ? name : "(null)");
}

TEST_F(FrameObjectsTest, IconNamesThatCouldPassForPathsAreRefused) {
  // The explicit length of 7 keeps the embedded NUL and what follows it. Built from the literal
  // alone, the string would end at "I_".
  const std::string withNul("I_\0Part", 7);
  // Slashes, backslashes, two dots in a row and control characters, 0x7f among them, each spoil a
  // name wherever they stand. A single dot is fine, as "I.Part" shows below.
  const std::string refused[] = {"",   "a/b",        "/etc/passwd", "a\\b",
                                 "..", "a..b",       "../I_Part",   "I_Part\n",
                                 "\t", "I_\x7fPart", withNul,       "C:\\I_Part"};
  for (const std::string& name : refused) {
    EXPECT_FALSE(ZEQStaticIcons::Add(name)) << name;
    EXPECT_FALSE(ZEQStaticIcons::IsKnown(name)) << name;
  }
  // Also relies on starting with no names, so nothing added by another test may survive into this
  // one.
  EXPECT_TRUE(ZEQStaticIcons::Names().empty());
  for (const std::string name : {"I_Part", "I.Part", "I Part", "\xC3\xA9"})
    EXPECT_TRUE(ZEQStaticIcons::Add(name)) << name;
  // Names come back in byte order, not in the order added: space 0x20, dot 0x2E, underscore 0x5F,
  // then 0xC3.
  EXPECT_THAT(ZEQStaticIcons::Names(), ElementsAre("I Part", "I.Part", "I_Part", "\xC3\xA9"));
}
