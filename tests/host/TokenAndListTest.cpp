// SPDX-License-Identifier: Apache-2.0
// The tokenizer and the 1-based lists.
#include "ComponentSet.h"
#include "LeakCheck.h"
#include "ZEQBaseUnknown.h"
#include "ZEQFrmPLMComponent.h"
#include "ZEQListPtrZEQIPLMComponent.h"
#include "ZEQListValZEQUnicodeString.h"
#include "ZEQRawCollPV.h"
#include "ZEQToken.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

/// The separator text as the module builds it: one ZEQUnicodeChar.
ZEQUnicodeString Separator(ZEQUnicodeChar c) {
  return ZEQUnicodeString(&c, 1);
}

std::vector<std::string> Tokens(const char* text, const ZEQUnicodeString& separators,
                                int extraCalls = 2) {
  ZEQUnicodeString whole(text);
  ZEQToken token(whole, 0);
  std::vector<std::string> pieces;
  for (;;) {
    ZEQUnicodeString piece = token.GetNextToken(separators, nullptr);
    if (piece.IsEmpty())
      break;
    pieces.push_back(piece.ConvertToChar());
    if (pieces.size() > 1000)
      break; // a tokenizer that never ends
  }
  for (int i = 0; i < extraCalls; ++i)
    if (!token.GetNextToken(separators, nullptr).IsEmpty())
      pieces.push_back("<text after the end>");
  return pieces;
}

} // namespace

TEST(TokenTest, EmptyPiecesAreSkippedThenTheTextIsEmpty) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"Pump//Valve", {"Pump", "Valve"}},
      {"Pump/Valve/Gear", {"Pump", "Valve", "Gear"}},
      {"/Pump/", {"Pump"}},
      {"//Pump///Valve//", {"Pump", "Valve"}},
      {"Pump", {"Pump"}},
      {"", {}},
      {"/", {}},
      {"///", {}},
      {"Pump Valve/ Gear ", {"Pump Valve", " Gear "}},
      {"\xC3\xA9/\xF0\x90\x80\x80", {"\xC3\xA9", "\xF0\x90\x80\x80"}},
  };
  for (const Case& c : cases)
    EXPECT_THAT(Tokens(c.text, Separator(u'/')), ElementsAreArray(c.pieces)) << c.text;
}

TEST(TokenTest, AnyCharacterOfTheSeparatorsEndsAPiece) {
  EXPECT_THAT(Tokens("a;b/c;;/d", ZEQUnicodeString("/;")), ElementsAre("a", "b", "c", "d"));
  EXPECT_THAT(Tokens("a/b", ZEQUnicodeString()), ElementsAre("a/b"))
      << "without separators the text is one piece";
}

TEST(TokenTest, TellsWhichSeparatorEndedThePiece) {
  ZEQUnicodeString text("Pump//Valve;Gear");
  ZEQToken token(text, 0);
  ZEQUnicodeString separators("/;");
  ZEQUnicodeChar endedBy = u'x';
  EXPECT_EQ(token.GetNextToken(separators, &endedBy), "Pump");
  EXPECT_EQ(endedBy, u'/');
  EXPECT_EQ(token.GetNextToken(separators, &endedBy), "Valve");
  EXPECT_EQ(endedBy, u';');
  EXPECT_EQ(token.GetNextToken(separators, &endedBy), "Gear");
  EXPECT_EQ(endedBy, 0);
  EXPECT_TRUE(token.GetNextToken(separators, &endedBy).IsEmpty());
  EXPECT_EQ(endedBy, 0);
}

// Pieces of every length, at every offset of a long text, come out as a
// plain split gives them: the tokenizer looks for separators several units
// at a time, and notes those of many units at once, so pieces and runs of
// separators cross the edges of what it looked at.
TEST(TokenTest, LongTextsSplitAsAPlainSplitDoes) {
  for (int length = 1; length <= 9; ++length) {
    std::string text;
    std::vector<std::string> expected;
    for (int i = 0; text.size() < 300; ++i) {
      std::string piece(static_cast<std::size_t>(length + i % 3), static_cast<char>('a' + i % 26));
      text += piece + (i % 4 == 3 ? "//" : "/");
      expected.push_back(piece);
    }
    EXPECT_THAT(Tokens(text.c_str(), Separator(u'/')), ElementsAreArray(expected)) << text;
  }
}

TEST(TokenTest, PiecesOutliveTheTextTheyWereCutFrom) {
  ZEQUnicodeString first, second;
  {
    ZEQUnicodeString text("Pump/Valve");
    ZEQToken token(text, 0);
    first = token.GetNextToken(Separator(u'/'));
    second = token.GetNextToken(Separator(u'/'));
  }
  EXPECT_EQ(first, "Pump");
  EXPECT_EQ(second, "Valve");
}

// The tokenizer splits the text it was given, whatever becomes of the
// caller's text meanwhile: the address sanitizer build sees every read.
ZEQToken TokenOfAGoneText() {
  ZEQUnicodeString text(("Gear/Shaft/" + std::string(100, 'x')).c_str());
  return ZEQToken(text, 0);
}

TEST(TokenTest, SplitsTheTextAsGivenWhateverBecomesOfIt) {
  const ZEQUnicodeString slash = Separator(u'/');
  struct Case {
    const char* what;
    void (*change)(ZEQUnicodeString& text);
  } cases[] = {
      {"reassigned", [](ZEQUnicodeString& text) { text = "Other/Text/Longer/Than/Before"; }},
      {"appended to", [](ZEQUnicodeString& text) { text.Append(ZEQUnicodeString("/Gasket")); }},
      {"emptied", [](ZEQUnicodeString& text) { text = ZEQUnicodeString(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZEQUnicodeString text("Pump/Valve/Gear");
    ZEQToken token(text, 0);
    EXPECT_EQ(token.GetNextToken(slash), "Pump");
    c.change(text);
    EXPECT_EQ(token.GetNextToken(slash), "Valve");
    EXPECT_EQ(token.GetNextToken(slash), "Gear");
    EXPECT_TRUE(token.GetNextToken(slash).IsEmpty());
  }

  // An element of a list, split while the list grows (and moves its elements).
  ZEQListValZEQUnicodeString list;
  list.Append(ZEQUnicodeString("Pump/Valve"));
  ZEQToken ofElement(list[1], 0);
  EXPECT_EQ(ofElement.GetNextToken(slash), "Pump");
  for (int i = 0; i < 100; ++i)
    list.Append(ZEQUnicodeString("more/items"));
  EXPECT_EQ(ofElement.GetNextToken(slash), "Valve");

  // A tokenizer that outlives its text, and one of a temporary.
  ZEQToken outlived = TokenOfAGoneText();
  EXPECT_EQ(outlived.GetNextToken(slash), "Gear");
  EXPECT_EQ(outlived.GetNextToken(slash), "Shaft");
  EXPECT_EQ(outlived.GetNextToken(slash).GetLengthInChar(), 100);
  ZEQToken ofTemporary(ZEQUnicodeString("a/b"), 0);
  EXPECT_EQ(ofTemporary.GetNextToken(slash), "a");
  EXPECT_EQ(ofTemporary.GetNextToken(slash), "b");
}

TEST(ListTest, StringListIsOneBased) {
  ZEQListValZEQUnicodeString list;
  EXPECT_EQ(list.Size(), 0);
  list.Append(ZEQUnicodeString("Pump"));
  ZEQUnicodeString valve("Valve");
  list.Append(valve);
  ASSERT_EQ(list.Size(), 2);
  EXPECT_EQ(list[1], "Pump");
  EXPECT_EQ(list[2], "Valve");
  list[2] = "Gear";
  EXPECT_EQ(list[2], "Gear");
  EXPECT_EQ(valve, "Valve") << "the list holds values";
  const ZEQListValZEQUnicodeString& view = list;
  EXPECT_EQ(view[1], "Pump");
  list.RemoveAll();
  EXPECT_EQ(list.Size(), 0);
}

TEST(ListTest, PointerListsAreOneBasedAndReleaseNothing) {
  zeq_test::LeakCheck leaks;
  auto* first = new ZEQBaseUnknown;
  auto* second = new ZEQBaseUnknown;
  ZEQRawCollPV raw(4);
  EXPECT_EQ(raw.Size(), 0) << "initial slots are reserved, not filled";
  raw.Append(first);
  raw.Append(nullptr);
  raw.Append(second);
  ASSERT_EQ(raw.Size(), 3);
  EXPECT_EQ(raw[1], first);
  EXPECT_EQ(raw[2], nullptr);
  EXPECT_EQ(raw[3], second);
  raw[2] = first;
  EXPECT_EQ(raw[2], first);
  for (int memoryHandling : {0, 1}) {
    ZEQRawCollPV copy = raw;
    copy.RemoveAll(memoryHandling);
    EXPECT_EQ(copy.Size(), 0) << memoryHandling;
  }
  raw.RemoveAll(1);
  EXPECT_EQ(first->GetReferenceCount(), 1u);
  EXPECT_EQ(second->GetReferenceCount(), 1u);
  first->Release();
  second->Release();
  EXPECT_EQ(leaks.NewLiveObjects(), 0);
  EXPECT_EQ(leaks.NewReferences(), 0);
}

TEST(ListTest, ComponentListIsOneBasedAndLeavesReleasingToItsReceiver) {
  zeq_test::ComponentSet parts;
  ZEQIPLMComponent* bolt = parts.Add("bolt", "Bolt");
  ZEQIPLMComponent* nut = parts.Add("nut", "Nut");
  ZEQListPtrZEQIPLMComponent list(0);
  list.Append(nullptr);
  bolt->AddRef();
  list.Append(bolt);
  ASSERT_EQ(list.Size(), 2);
  EXPECT_EQ(list[1], nullptr);
  EXPECT_EQ(list[2], bolt);
  nut->AddRef();
  list.Set(1, nut);
  EXPECT_EQ(list[1], nut);
  list.RemoveAll(1);
  EXPECT_EQ(list.Size(), 0);
  EXPECT_EQ(parts.ExtraReferences("bolt"), 1) << "the list releases nothing";
  bolt->Release();
  nut->Release();
}

// The tokenizer takes its pieces' references in batches and the list gives
// them back a run at a time; once both are gone each string left holds
// exactly one reference, however many pieces were cut and wherever the
// split stopped.
namespace {
/// "p0/p1/.../p{n-1}".
ZEQUnicodeString Pieces(int n) {
  std::string text;
  for (int i = 0; i < n; ++i)
    text += (i ? "/p" : "p") + std::to_string(i);
  return ZEQUnicodeString(text.c_str());
}
} // namespace

TEST(TokenTest, ReferencesAreExactOnceTheTokenAndTheListGo) {
  const ZEQUnicodeString slash = Separator(u'/');
  // Fewer pieces than a first batch, several batches, and past the largest.
  for (int n : {1, 3, 17, 100, 5000, 9000}) {
    SCOPED_TRACE(n);
    const ZEQUnicodeString text = Pieces(n);
    ZEQUnicodeString kept; // outlives the token and the list
    {
      ZEQListValZEQUnicodeString list;
      {
        ZEQToken token(text, 0);
        for (ZEQUnicodeString piece = token.GetNextToken(slash); !piece.IsEmpty();
             piece = token.GetNextToken(slash))
          list.Append(std::move(piece));
        ASSERT_EQ(list.Size(), n);
        EXPECT_GE(ZEQUnicodeString::ShareCount(text), static_cast<std::uint32_t>(n + 2))
            << "the text, its token's copy and every piece";
      }
      EXPECT_EQ(ZEQUnicodeString::ShareCount(text), static_cast<std::uint32_t>(n + 1))
          << "the token gave back what no piece took";
      EXPECT_EQ(list[n], ("p" + std::to_string(n - 1)).c_str());
      kept = list[(n + 1) / 2];
      EXPECT_EQ(ZEQUnicodeString::ShareCount(text), static_cast<std::uint32_t>(n + 2));
    }
    EXPECT_EQ(ZEQUnicodeString::ShareCount(text), 2u) << "the list let its run go";
    EXPECT_EQ(kept, ("p" + std::to_string((n + 1) / 2 - 1)).c_str());
  }
}

TEST(TokenTest, ATokenStoppedEarlyOrCopiedGivesBackWhatItHeld) {
  const ZEQUnicodeString slash = Separator(u'/');
  const ZEQUnicodeString text = Pieces(40);
  ZEQUnicodeString first, later, ofCopy;
  {
    ZEQToken token(text, 0);
    first = token.GetNextToken(slash);
    ZEQToken copy(token); // goes on from where the token stands
    ofCopy = copy.GetNextToken(slash);
    later = token.GetNextToken(slash);
    token = copy; // holds the text again, without the batch it had
    EXPECT_EQ(token.GetNextToken(slash), "p2");
  }
  EXPECT_EQ(first, "p0");
  EXPECT_EQ(ofCopy, "p1");
  EXPECT_EQ(later, "p1");
  EXPECT_EQ(ZEQUnicodeString::ShareCount(text), 4u);
  first = later = ofCopy = ZEQUnicodeString();
  EXPECT_EQ(ZEQUnicodeString::ShareCount(text), 1u);

  // Texts without units to share: the empty text and an interned one.
  const ZEQUnicodeString interned = ZEQUnicodeString::Interned(ZEQUnicodeString("a/b/c"));
  const std::uint32_t lasting = ZEQUnicodeString::ShareCount(interned);
  {
    ZEQToken ofNothing(ZEQUnicodeString(), 0);
    EXPECT_TRUE(ofNothing.GetNextToken(slash).IsEmpty());
    ZEQToken ofInterned(interned, 0);
    ZEQListValZEQUnicodeString list;
    for (int i = 0; i < 3; ++i)
      list.Append(ofInterned.GetNextToken(slash));
    EXPECT_EQ(list[3], "c");
  }
  EXPECT_EQ(ZEQUnicodeString::ShareCount(interned), lasting) << "an interned text is never counted";
}

// A list lets go of what it holds wherever its strings come from: runs of
// pieces of one text, pieces of others between them, the empty text, texts
// of their own, narrow views, copies of the list and lists moved.
TEST(ListTest, RunsOfSharedStringsGoInOneWithTheirNeighbours) {
  const ZEQUnicodeString slash = Separator(u'/');
  const ZEQUnicodeString a = Pieces(30), b = Pieces(5);
  auto fill = [&](ZEQListValZEQUnicodeString& list) {
    ZEQToken ofA(a, 0), ofB(b, 0);
    for (int i = 0; i < 30; ++i) {
      list.Append(ofA.GetNextToken(slash));
      if (i % 7 == 3)
        list.Append(ofB.GetNextToken(slash));
      if (i % 9 == 4)
        list.Append(ZEQUnicodeString());
      if (i % 11 == 5)
        list.Append(ZEQUnicodeString(("own " + std::to_string(i)).c_str()));
    }
  };
  {
    ZEQListValZEQUnicodeString list;
    fill(list);
    EXPECT_STREQ(list[1].ConvertToChar(), "p0");
    EXPECT_STREQ(list[list.Size()].ConvertToChar(), "p29");
    EXPECT_EQ(ZEQUnicodeString::ShareCount(a), 31u);
    EXPECT_EQ(ZEQUnicodeString::ShareCount(b), 5u);

    ZEQListValZEQUnicodeString copy(list);
    EXPECT_EQ(ZEQUnicodeString::ShareCount(a), 61u);
    ZEQListValZEQUnicodeString moved(std::move(copy));
    EXPECT_EQ(ZEQUnicodeString::ShareCount(a), 61u);
    moved = list; // lets its own go first
    EXPECT_EQ(ZEQUnicodeString::ShareCount(a), 61u);
    list.RemoveAll();
    EXPECT_EQ(list.Size(), 0);
    EXPECT_EQ(ZEQUnicodeString::ShareCount(a), 31u);
    EXPECT_EQ(ZEQUnicodeString::ShareCount(b), 5u);
    list = std::move(moved);
    EXPECT_EQ(ZEQUnicodeString::ShareCount(a), 31u);
    EXPECT_EQ(list[2], "p1");
  }
  EXPECT_EQ(ZEQUnicodeString::ShareCount(a), 1u);
  EXPECT_EQ(ZEQUnicodeString::ShareCount(b), 1u);

  // A list that held the last references frees the units (the address
  // sanitizer build sees a leak or a second free).
  ZEQListValZEQUnicodeString last;
  {
    ZEQUnicodeString gone = Pieces(20);
    ZEQToken token(gone, 0);
    for (int i = 0; i < 20; ++i)
      last.Append(token.GetNextToken(slash));
  }
  EXPECT_EQ(ZEQUnicodeString::ShareCount(last[1]), 20u);
  last.RemoveAll();
}

// An entry given a new value inside a run of pieces of one text leaves its
// neighbours as they were, and the references stay one for each entry.
TEST(ListTest, AnEntrySetInsideARunKeepsItsNeighbours) {
  const ZEQUnicodeString slash = Separator(u'/');
  const ZEQUnicodeString text = Pieces(5);
  {
    ZEQListValZEQUnicodeString list;
    {
      ZEQToken token(text, 0);
      for (int i = 0; i < 5; ++i)
        list.Append(token.GetNextToken(slash));
    }
    list[3] = "Gear";
    list[1] = list[5];
    list[4] = list[4];
    const char* const expected[] = {"p4", "p1", "Gear", "p3", "p4"};
    for (int i = 1; i <= 5; ++i)
      EXPECT_EQ(list[i], expected[i - 1]) << i;
    EXPECT_EQ(ZEQUnicodeString::ShareCount(text), 5u) << "the text and four entries";
    const ZEQListValZEQUnicodeString copy(list);
    EXPECT_EQ(ZEQUnicodeString::ShareCount(text), 9u);
    EXPECT_STREQ(copy[3].ConvertToChar(), "Gear");
  }
  EXPECT_EQ(ZEQUnicodeString::ShareCount(text), 1u);
}

// Entries of every length keep it, those too long for the byte an entry's
// length takes among them, however they are appended and changed.
TEST(ListTest, EntriesOfAnyLengthKeepIt) {
  const ZEQUnicodeString slash = Separator(u'/');
  const std::string a(254, 'a'), b(255, 'b'), c(70000, 'c');
  const ZEQUnicodeString text(("p0/" + a + "/" + b + "/p3/" + c).c_str());
  ZEQListValZEQUnicodeString list;
  {
    ZEQToken token(text, 0);
    for (int i = 0; i < 5; ++i)
      list.Append(token.GetNextToken(slash));
  }
  list.Append(ZEQUnicodeString(c.c_str()));
  std::vector<std::string> expected = {"p0", a, b, "p3", c, c};
  auto check = [&](const char* step) {
    ASSERT_EQ(list.Size(), static_cast<int>(expected.size())) << step;
    for (int i = 1; i <= list.Size(); ++i)
      EXPECT_EQ(list[i].ConvertToChar(), expected[static_cast<std::size_t>(i - 1)])
          << step << ", entry " << i;
  };
  check("appended");
  list[3] = "short";
  list[2] = list[5];
  list[1] = ZEQUnicodeString(b.c_str());
  expected[2] = "short";
  expected[1] = c;
  expected[0] = b;
  check("changed");
  const ZEQListValZEQUnicodeString copy(list);
  list.RemoveAll();
  for (int i = 1; i <= copy.Size(); ++i)
    EXPECT_EQ(copy[i].GetLengthInChar(), static_cast<int>(expected[i - 1].size())) << i;
}
