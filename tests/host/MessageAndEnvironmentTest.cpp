// SPDX-License-Identifier: Apache-2.0
// Message catalogs and the environment.
#include "HostTest.h"

#include "ScopedEnv.h"
#include "ZEQGetEnv.h"
#include "ZEQMsgCatalog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Checks that message lookup gives the stored text or else the caller's default, that parameters
// are put in literally, and that environment lookup tells an unset variable from an empty one. The
// catalog cases go through one helper that turns C strings into a BuildMessage call and its result
// back into text. Catalog texts and the loader are static state of ZEQMsgCatalog, so these cases
// take the reset of HostTest; the environment case is a plain TEST that works in ScopedEnv blocks.
class MsgCatalogTest : public HostTest {
protected:
  static std::string Build(const char* catalog, const char* key, const char* fallback,
                           const std::vector<ZEQUnicodeString>& parameters = {}) {
    // An empty vector has no element 0 to take the address of, so no parameters means a null
    // pointer with a count of 0.
    return ZEQMsgCatalog::BuildMessage(catalog, key, parameters.empty() ? nullptr : &parameters[0],
                                       static_cast<int>(parameters.size()),
                                       ZEQUnicodeString(fallback), nullptr)
        .ConvertToChar();
  }
};

} // namespace

TEST_F(MsgCatalogTest, GivesTheMessageElseTheDefault) {
  ZEQMsgCatalog::SetMessage("ZEQPLMToolbarImpactHeader", "ReadyForSelection",
                            ZEQUnicodeString("Pr\xC3\xAAt"));
  struct Case {
    const char* catalog;
    const char* key;
    const char* expected;
  } cases[] = {
      {"ZEQPLMToolbarImpactHeader", "ReadyForSelection", "Pr\xC3\xAAt"},
      {"ZEQPLMToolbarImpactHeader", "MultiSelection", "default"},
      {"ZEQPLMToolbarImpactHeader", "readyforselection", "default"},
      {"OtherCatalog", "ReadyForSelection", "default"},
      {nullptr, "ReadyForSelection", "default"},
      {"ZEQPLMToolbarImpactHeader", nullptr, "default"},
  };
  // After the one hit, each row breaks the match in one way: another key, the same key in other
  // case, another catalog, a null catalog, a null key.
  for (const Case& c : cases)
    EXPECT_EQ(Build(c.catalog, c.key, "default"), c.expected)
        << (c.catalog ? c.catalog : "(null)") << "/" << (c.key ? c.key : "(null)");
}

TEST_F(MsgCatalogTest, CatalogTextsAreNeverFormats) {
  // A catalog is outside text; conversions in it must come out as written.
  const char* texts[] = {"%s%n", "%d element(s) selected", "%x%x%x%x", "100%", "%"};
  for (const char* text : texts) {
    ZEQMsgCatalog::SetMessage("Catalog", "Key", ZEQUnicodeString(text));
    EXPECT_EQ(Build("Catalog", "Key", "default"), text);
    // No text here holds a /p marker, so the parameter must go unused: "%d element(s) selected"
    // must not become "3 element(s) selected".
    EXPECT_EQ(Build("Catalog", "Key", "default", {ZEQUnicodeString("3")}), text)
        << "with a parameter";
  }
  EXPECT_EQ(Build("Catalog", "Missing", "%s%n"), "%s%n") << "nor is the default";
}

TEST_F(MsgCatalogTest, ParametersReplaceTheirMarkersLiterally) {
  ZEQMsgCatalog::SetMessage("Catalog", "Key", ZEQUnicodeString("/p1 element(s), /p2 of /p3"));
  // Replacing /p2 first and then /p1 over the whole text would also hit the inserted /p1 and give
  // "%s3".
  EXPECT_EQ(Build("Catalog", "Key", "", {ZEQUnicodeString("3"), ZEQUnicodeString("%s/p1")}),
            "3 element(s), %s/p1 of /p3")
      << "a marker without its parameter stays, and inserted text is not read again";
  EXPECT_EQ(Build("Catalog", "Key", ""), "/p1 element(s), /p2 of /p3");
}

TEST_F(MsgCatalogTest, TheLoaderFillsEachCatalogOnceOnFirstUse) {
  std::vector<std::string> loaded;
  ZEQMsgCatalog::SetLoader([&](const std::string& catalog, ZEQMsgCatalog::Texts& texts) {
    loaded.push_back(catalog);
    if (catalog == "Loaded")
      texts["Key"] = ZEQUnicodeString("from the loader");
  });
  EXPECT_EQ(Build("Loaded", "Key", "default"), "from the loader");
  EXPECT_EQ(Build("Loaded", "Other", "default"), "default");
  EXPECT_EQ(Build("Empty", "Key", "default"), "default");
  EXPECT_EQ(Build("Loaded", "Key", "default"), "from the loader");
  // Four lookups, two loads: the missing key "Other" does not load its catalog again.
  EXPECT_THAT(loaded, ElementsAre("Loaded", "Empty"));
  // The loader holds a reference to the local vector, so it must be gone before the vector is.
  ZEQMsgCatalog::SetLoader(nullptr);
}

TEST(GetEnvTest, NonNullExactlyWhenTheVariableIsSet) {
  const char* name = "ZEQ_HOST_TEST_VARIABLE";
  {
    zeq_test::ScopedEnv unset(name, nullptr);
    EXPECT_EQ(ZEQGetEnv(name), nullptr);
  }
  {
    zeq_test::ScopedEnv set(name, "1");
    ASSERT_NE(ZEQGetEnv(name), nullptr);
    EXPECT_STREQ(ZEQGetEnv(name), "1");
    EXPECT_EQ(ZEQGetEnv("zeq_host_test_variable"), nullptr) << "names are case-sensitive";
  }
  {
    zeq_test::ScopedEnv empty(name, "");
    ASSERT_NE(ZEQGetEnv(name), nullptr) << "only the presence counts";
    EXPECT_STREQ(ZEQGetEnv(name), "");
  }
  EXPECT_EQ(ZEQGetEnv(nullptr), nullptr);
}
