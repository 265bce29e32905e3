// SPDX-License-Identifier: Apache-2.0
// Meta-classes are created on first demand, whichever operation makes it,
// and asked of the host once per class while the module is loaded. Each
// case loads a fresh copy of the library, so every demand is a first one.
#include "LoadedModule.h"

#include "CallRecorder.h"
#include "HostReset.h"
#include "ZEQAfrBottomToolbarHeader.h"
#include "ZEQApplicationFrame.h"
#include "ZEQCommandHeader.h"
#include "ZEQIAfrStatusBarAddin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// These names are the first argument of the host's meta-class creation call. DemandCase keeps
// pointers to them, so they must outlive the case table.
const std::string AddinRow = "ZEQPLMToolbarImpactAddin";
const std::string HeaderRow = "ZEQPLMToolbarImpactHeader";
const std::string ComboRow = "ZEQPLMToolbarImpactBottomToolbarHeader";

class MetaClassDemandTest : public ::testing::Test {
protected:
  void SetUp() override { zeq_test::ResetHost(); }
  void TearDown() override { zeq_test::ResetHost(); }

  /// The arguments of every host meta-class creation asked for `className`.
  static std::vector<std::vector<std::string>> Creations(const zeq_test::CallRecorder& calls,
                                                         const std::string& className) {
    std::vector<std::vector<std::string>> found;
    // Creations for other classes are dropped, so a case may cause several classes to be made and
    // still be counted for one row.
    for (const auto& args : calls.ArgumentsOf("fct_RetrieveMetaObject"))
      if (!args.empty() && args[0] == className)
        found.push_back(args);
    return found;
  }
};

// The factory returns a bare void pointer, so the cast relies on it having been made from exactly
// this base type. The caller owns the reference and releases it.
ZEQCommandHeader* NewHeader(LoadedModule& library) {
  return static_cast<ZEQCommandHeader*>(library.HeaderFactory()(nullptr));
}

// Passes neither host nor outer object. The downcast is unchecked, and the caller releases the
// result.
ZEQIAfrStatusBarAddin* NewAddin(LoadedModule& library) {
  return static_cast<ZEQIAfrStatusBarAddin*>(library.AddinCreator()(nullptr, nullptr));
}

/// The prototype combo header, made through the add-in.
ZEQAfrBottomToolbarHeader* NewComboHeader(LoadedModule& library) {
  // The add-in can be released at once because the headers it makes outlive it. The combo header
  // is looked up by identifier and belongs to the frame, so callers reset the frame instead of
  // releasing the pointer; the lookup gives null if creation failed.
  ZEQIAfrStatusBarAddin* addin = NewAddin(library);
  addin->CreateHeaders();
  addin->Release();
  return static_cast<ZEQAfrBottomToolbarHeader*>(ZEQCommandHeader::Find("PLMToolbarImpactHdr"));
}

// One way of making the first demand: the class whose creations are counted, and the operations to
// run on a freshly loaded library.
struct DemandCase {
  const char* name;
  const std::string* row;
  std::function<void(LoadedModule&)> demands;
};

std::string Size(std::size_t n) {
  return std::to_string(n);
}

} // namespace

TEST_F(MetaClassDemandTest, HostIsAskedOnceWhicheverOperationDemandsFirst) {
  const DemandCase cases[] = {
      {"header: GetMetaObject first", &HeaderRow,
       [](LoadedModule& m) {
         ZEQCommandHeader* a = NewHeader(m);
         ZEQCommandHeader* b = NewHeader(m);
         // Two live instances are queried four times in all, yet the count after the case must be
         // one, which shows that the meta-class is shared by the class and not kept per object.
         EXPECT_EQ(a->GetMetaObject(), b->GetMetaObject());
         EXPECT_EQ(a->GetClassIdentity(), b->GetClassIdentity());
         a->Release();
         b->Release();
       }},
      {"header: IsAKindOf first", &HeaderRow,
       [](LoadedModule& m) {
         ZEQCommandHeader* a = NewHeader(m);
         // Here the kind query comes before anything has fetched the meta-class, so it has to make
         // the demand itself.
         EXPECT_EQ(a->IsAKindOf("ZEQPLMToolbarImpactHeader"), 1);
         EXPECT_NE(a->GetMetaObject(), nullptr);
         a->Release();
       }},
      {"header: GetClassIdentity first", &HeaderRow,
       [](LoadedModule& m) {
         ZEQCommandHeader* a = NewHeader(m);
         EXPECT_NE(a->GetClassIdentity(), 0u);
         EXPECT_EQ(a->GetClassIdentity(), a->GetMetaObject()->GetClassIdentity());
         a->Release();
       }},
      {"add-in: registration first", &AddinRow,
       [](LoadedModule& m) {
         // Registration and creation each come first in one of the two add-in cases; whichever
         // runs second must find the meta-class already made.
         m.Register();
         ZEQIAfrStatusBarAddin* addin = NewAddin(m);
         EXPECT_NE(addin->GetMetaObject(), nullptr);
         addin->Release();
       }},
      {"add-in: creator first", &AddinRow,
       [](LoadedModule& m) {
         ZEQIAfrStatusBarAddin* addin = NewAddin(m);
         EXPECT_EQ(addin->IsAKindOf("ZEQIAfrStatusBarAddin"), 1);
         addin->Release();
         m.Register();
       }},
      {"combo header: through CreateHeaders", &ComboRow,
       [](LoadedModule& m) {
         ZEQAfrBottomToolbarHeader* combo = NewComboHeader(m);
         // A failed ASSERT leaves just this lambda, not the whole test, so the loop goes on to the
         // count and the next case.
         ASSERT_NE(combo, nullptr);
         EXPECT_EQ(combo->IsAKindOf("ZEQAfrBottomToolbarHeader"), 1);
         EXPECT_EQ(combo->GetMetaObject()->GetClassIdentity(), combo->GetClassIdentity());
         // The frame must let go of the combo header while the library is still loaded, since the
         // header's virtual functions live there and the library is unloaded at the end of the
         // loop body.
         ZEQApplicationFrame::Instance().Reset();
       }},
  };
  for (const DemandCase& c : cases) {
    SCOPED_TRACE(c.name);
    zeq_test::ResetHost();
    LoadedModule library;
    // Starts after loading, so the count covers the demands of the case alone.
    zeq_test::CallRecorder calls;
    c.demands(library);
    EXPECT_EQ(Creations(calls, *c.row).size(), 1u);
  }
}

// The outer matcher holds a single inner one, so each check covers both the six values and the
// fact that the row was asked for once. Sizes come from the host's base classes; on a 64-bit
// platform the combo header's three pointers add 24 bytes.
TEST_F(MetaClassDemandTest, EachRowPassesItsSixValues) {
  LoadedModule library;
  zeq_test::CallRecorder calls;
  library.Register();
  NewComboHeader(library)->GetMetaObject();
  ZEQCommandHeader* header = NewHeader(library);
  header->GetMetaObject();
  header->Release();

  // The instance size is what the module allocates: the header classes add
  // nothing to their bases but the combo header's three pointers.
  EXPECT_THAT(Creations(calls, AddinRow),
              ElementsAre(ElementsAre(AddinRow, "4", "ZEQIAfrStatusBarAddin", "PLMToolbarImpact",
                                      "ZEQImmROQNavBaseUI", Size(sizeof(ZEQIAfrStatusBarAddin)))));
  EXPECT_THAT(Creations(calls, HeaderRow),
              ElementsAre(ElementsAre(HeaderRow, "1", "ZEQCommandHeader", "ZEQNull",
                                      "ZEQImmROQNavBaseUI", Size(sizeof(ZEQCommandHeader)))));
  EXPECT_THAT(Creations(calls, ComboRow),
              ElementsAre(ElementsAre(
                  ComboRow, "1", "ZEQAfrBottomToolbarHeader", "ZEQNull", "ZEQImmROQNavBaseUI",
                  Size(sizeof(ZEQAfrBottomToolbarHeader) + 3 * sizeof(void*)))));
  // As the combo header's code is in the library, the frame drops it before the local library
  // object is destroyed.
  ZEQApplicationFrame::Instance().Reset();
}

// A refusal must not be remembered as the answer. Identity and kind queries fall back to 0 while
// there is no meta-class, and each of them asks the host anew; once the host gives one, the
// pointer is kept and returned again.
TEST_F(MetaClassDemandTest, NullFromTheHostIsAskedAgainAtTheNextDemand) {
  LoadedModule library;
  ZEQCommandHeader* header = NewHeader(library);
  zeq_test::CallRecorder calls;

  ZEQRefuseMetaObjects(true);
  EXPECT_EQ(header->GetMetaObject(), nullptr);
  EXPECT_EQ(header->GetClassIdentity(), 0u);
  EXPECT_EQ(header->IsAKindOf("ZEQPLMToolbarImpactHeader"), 0);
  // The refusal is a setting of the host, not of this header, so it is lifted before the demand
  // that has to succeed.
  ZEQRefuseMetaObjects(false);

  ZEQMetaClass* meta = header->GetMetaObject();
  ASSERT_NE(meta, nullptr);
  EXPECT_STREQ(meta->GetClassName(), "ZEQPLMToolbarImpactHeader");
  EXPECT_EQ(header->GetMetaObject(), meta);
  // Three refused demands and the successful one; none after it.
  EXPECT_EQ(Creations(calls, HeaderRow).size(), 4u);
  header->Release();
}
