// SPDX-License-Identifier: Apache-2.0
// Pieces of one text split and let go on many threads at once: the
// tokenizers take their references in batches and the lists give them back
// in runs, all on the one count of the text's units, which must come out
// exact; the thread sanitizer sees that the last thread to let go frees the
// units only after every other thread is done with them.
#include "AllAtOnce.h"

#include "ZEQListValZEQUnicodeString.h"
#include "ZEQToken.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
constexpr int Threads = 8;
constexpr int Pieces = 3000;

ZEQUnicodeString Text() {
  std::string text;
  for (int i = 0; i < Pieces; ++i)
    text += "Piece " + std::to_string(i) + "/";
  return ZEQUnicodeString(text.c_str());
}

ZEQUnicodeString Slash() {
  const ZEQUnicodeChar slash = u'/';
  return ZEQUnicodeString(&slash, 1);
}

/// The pieces of `text`, split by a tokenizer of the calling thread.
ZEQListValZEQUnicodeString Split(const ZEQUnicodeString& text) {
  const ZEQUnicodeString slash = Slash();
  ZEQListValZEQUnicodeString list;
  ZEQToken token(text, 0);
  for (ZEQUnicodeString piece = token.GetNextToken(slash); !piece.IsEmpty();
       piece = token.GetNextToken(slash))
    list.Append(std::move(piece));
  return list;
}

TEST(SplitPiecesConcurrencyTest, ThreadsSplittingOneTextLeaveItsCountExact) {
  const ZEQUnicodeString text = Text();
  std::vector<ZEQUnicodeString> handedOver(Threads);
  std::vector<int> wrong(Threads);
  AllAtOnce(Threads, [&](int t) {
    for (int round = 0; round < 4; ++round) {
      const ZEQListValZEQUnicodeString list = Split(text);
      wrong[t] += list.Size() != Pieces;
      wrong[t] += !(list[t + 1] == ("Piece " + std::to_string(t)).c_str());
      if (round == 0)
        handedOver[t] = list[Pieces - t]; // outlives its list and its thread
    }
  });
  for (int t = 0; t < Threads; ++t) {
    EXPECT_EQ(wrong[t], 0) << "thread " << t;
    EXPECT_EQ(handedOver[t], ("Piece " + std::to_string(Pieces - 1 - t)).c_str());
  }
  EXPECT_EQ(ZEQUnicodeString::ShareCount(text), static_cast<std::uint32_t>(1 + Threads));
  handedOver.clear();
  EXPECT_EQ(ZEQUnicodeString::ShareCount(text), 1u);
}

TEST(SplitPiecesConcurrencyTest, PiecesLetGoOnOtherThreadsFreeTheirTextOnce) {
  // Each thread gets a list of pieces of a text that is already gone, makes
  // copies of them, and lets all go. When this thread keeps no piece the
  // units are freed by whichever thread lets go last; when it keeps one,
  // that piece is left with the only reference.
  for (bool keepOne : {true, false}) {
    SCOPED_TRACE(keepOne ? "one piece kept" : "none kept");
    std::vector<ZEQListValZEQUnicodeString> lists(Threads);
    ZEQUnicodeString kept;
    {
      const ZEQListValZEQUnicodeString all = Split(Text());
      if (keepOne)
        kept = all[1];
      for (int i = 1; i <= all.Size(); ++i)
        lists[static_cast<std::size_t>(i % Threads)].Append(all[i]);
    }
    std::vector<int> wrong(Threads);
    AllAtOnce(Threads, [&](int t) {
      ZEQListValZEQUnicodeString mine = std::move(lists[static_cast<std::size_t>(t)]);
      ZEQListValZEQUnicodeString copies;
      for (int i = 1; i <= mine.Size(); ++i)
        copies.Append(mine[i]);
      for (int i = 1; i <= copies.Size(); ++i)
        wrong[t] += copies[i].GetLengthInChar() < 6 || !(copies[i] == mine[i]);
    });
    for (int t = 0; t < Threads; ++t)
      EXPECT_EQ(wrong[t], 0) << "thread " << t;
    if (keepOne) {
      EXPECT_EQ(ZEQUnicodeString::ShareCount(kept), 1u);
      EXPECT_EQ(kept, "Piece 0");
    }
  }
}
} // namespace
