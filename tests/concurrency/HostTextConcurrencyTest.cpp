// SPDX-License-Identifier: Apache-2.0
// One const text read from many threads at once: its narrow view is made
// once and then only read, so every thread sees the same view and the
// thread sanitizer sees no race.
#include "AllAtOnce.h"

#include "ZEQUnicodeString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr int Threads = 8;
constexpr int Calls = 200;

TEST(HostTextConcurrencyTest, ThreadsShareTheNarrowViewOfAConstText) {
  struct Case {
    const char* what;
    const char* utf8;
    bool viewFirst; // the view is made before the threads start
  } cases[] = {
      {"a short ASCII text, made first", "Pump", true},
      {"a long text beyond ASCII, made first",
       "Engine(Bolt) \xE2\x88\x95 caf\xC3\xA9 and more than a small buffer holds", true},
      {"a short text, made by the threads at once", "Valve", false},
      {"a long text, made by the threads at once",
       "Gearbox \xF0\x9F\x94\xA9 with a name too long for any pooled buffer of views", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ZEQUnicodeString text(c.utf8);
    const char* first = c.viewFirst ? text.ConvertToChar() : nullptr;
    std::vector<const char*> seen(Threads);
    std::vector<int> wrong(Threads);
    AllAtOnce(Threads, [&](int t) {
      for (int i = 0; i < Calls; ++i) {
        const char* view = text.ConvertToChar();
        wrong[t] += std::strcmp(view, c.utf8) != 0;
        if (i == 0)
          seen[t] = view;
        else
          wrong[t] += view != seen[t];
      }
    });
    const char* view = text.ConvertToChar();
    for (int t = 0; t < Threads; ++t) {
      EXPECT_EQ(wrong[t], 0) << "thread " << t;
      EXPECT_EQ(seen[t], view) << "thread " << t;
    }
    if (first) {
      EXPECT_EQ(first, view);
    }
  }
}

// Threads copy, compare and split a const text, of either form, while others
// narrow it: the narrow view is held where the text's units are found, so
// every reader must see the units whether or not the view is made yet.
TEST(HostTextConcurrencyTest, ThreadsCopyAConstTextWhileOthersNarrowIt) {
  const char* const texts[] = {"Pump/Valve/caf\xC3\xA9", "Pump/\xE2\x88\x95/Valve"};
  for (const char* utf8 : texts) {
    SCOPED_TRACE(utf8);
    const ZEQUnicodeString text(utf8);
    const ZEQUnicodeString expected(utf8);
    std::vector<int> wrong(Threads);
    AllAtOnce(Threads, [&](int t) {
      for (int i = 0; i < Calls; ++i) {
        if (t % 2) {
          wrong[t] += std::strcmp(text.ConvertToChar(), utf8) != 0;
          continue;
        }
        const ZEQUnicodeString copy = text;
        wrong[t] += !(copy == expected) || !(text.Substring(0, 4) == "Pump");
        wrong[t] += std::strcmp(copy.ConvertToChar(), utf8) != 0;
      }
    });
    for (int t = 0; t < Threads; ++t)
      EXPECT_EQ(wrong[t], 0) << "thread " << t;
  }
}

// A text that changes is narrowed afresh; the view of the text before is
// not what the changed text shows.
TEST(HostTextConcurrencyTest, AChangedTextGetsAFreshView) {
  ZEQUnicodeString text("Pump");
  EXPECT_STREQ(text.ConvertToChar(), "Pump");
  text.Append(ZEQUnicodeString("s"));
  EXPECT_STREQ(text.ConvertToChar(), "Pumps");
  text = "Valve";
  EXPECT_STREQ(text.ConvertToChar(), "Valve");
  text = ZEQUnicodeString("caf\xC3\xA9");
  EXPECT_STREQ(text.ConvertToChar(), "caf\xC3\xA9");
  ZEQUnicodeString moved(std::move(text));
  EXPECT_STREQ(moved.ConvertToChar(), "caf\xC3\xA9");
  text = std::move(moved);
  EXPECT_STREQ(text.ConvertToChar(), "caf\xC3\xA9");
  EXPECT_EQ(text.BuildFromNum(42, "n=%d"), 1);
  EXPECT_STREQ(text.ConvertToChar(), "n=42");
}
} // namespace
