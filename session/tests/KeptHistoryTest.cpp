// SPDX-License-Identifier: Apache-2.0
// The file that keeps the changes a held store could not take: what it
// keeps comes back exactly, a file of the entries-only form still reads,
// and a file that is not what it writes is set aside once, with nothing of
// it taken.
#include "KeptHistory.h"

#include "ImpactHistory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>

namespace {

class KeptHistoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zeq-kept.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  KeptHistory Kept() {
    return KeptHistory(folder_ + "/ROQImpactCombo.kept",
                       [this](const std::string& w) { warnings_.push_back(w); });
  }
  void Write(const std::string& content, mode_t mode = 0600) {
    const std::string path = folder_ + "/ROQImpactCombo.kept";
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), mode);
  }

  std::string folder_;
  std::vector<std::string> warnings_;
};

std::string Repeated(const std::string& line, std::size_t times) {
  std::string lines;
  for (std::size_t i = 0; i < times; ++i)
    lines += line;
  return lines;
}

HistoryEntry Entry(const char* name, const char* uuid) {
  return {ZEQUnicodeString(name), ZEQUnicodeString("Part"), ZEQUnicodeString(uuid),
          ZEQUnicodeString("-"), ZEQUnicodeString("-")};
}

TEST_F(KeptHistoryTest, KeepsEntriesInOrderExactlyAndGoesWhenNoneWaits) {
  const std::vector<HistoryEntry> entries = {Entry("Tab\there \\ and\nline", "u1"),
                                             Entry("élément", "u2")};
  const Expected<void> kept = Kept().Keep({entries, {}});
  ASSERT_TRUE(kept) << kept.Error();
  struct stat info;
  ASSERT_EQ(stat((folder_ + "/ROQImpactCombo.kept").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::vector<HistoryEntry> read = Kept().Read().entries;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(read[0].name == "Tab\there \\ and\nline");
  EXPECT_TRUE(read[1].name == "élément");
  EXPECT_TRUE(read[1].uuid == "u2");
  EXPECT_EQ(KeptHistory::Names({read, {}}), "élément, Tab\\there \\\\ and\\nline");
  ASSERT_TRUE(Kept().Keep({}));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/ROQImpactCombo.kept"));
  EXPECT_TRUE(warnings_.empty());
}

// A clear is kept before the entries recorded after it, and named as what
// it is, never by the keys it writes.
TEST_F(KeptHistoryTest, KeepsAClearBeforeTheEntriesAfterIt) {
  for (const std::vector<HistoryEntry>& entries :
       {std::vector<HistoryEntry>{KeptHistory::Clear()},
        std::vector<HistoryEntry>{KeptHistory::Clear(), Entry("Bolt", "u1")}}) {
    SCOPED_TRACE(entries.size());
    ASSERT_TRUE(Kept().Keep({entries, {}}));
    const std::vector<HistoryEntry> read = Kept().Read().entries;
    ASSERT_EQ(read.size(), entries.size());
    EXPECT_TRUE(KeptHistory::IsClear(read[0]));
    EXPECT_EQ(KeptHistory::Names({read, {}}),
              entries.size() == 1 ? "the clear of the history" : "Bolt, the clear of the history");
  }
  EXPECT_TRUE(warnings_.empty());
}

// Keys beside the history are kept after its entries, in their order, text
// and integers exactly; named by key after the entries; those beyond the
// bound or too long to keep are left out and named as such.
TEST_F(KeptHistoryTest, KeepsOtherKeysAfterTheEntriesAndNamesWhatItCannotKeep) {
  KeptHistory::Changes changes{{Entry("Bolt", "u1")}, {}};
  changes.keys.push_back({"Zeta", ZEQPreferenceValue::OfText("a\tb\\c\nd é")});
  changes.keys.push_back({"Alpha", ZEQPreferenceValue::OfIntegers({-2147483647 - 1, 0, 7})});
  changes.keys.push_back({"Empty", ZEQPreferenceValue::OfText("")});
  ASSERT_TRUE(Kept().Keep(changes));
  const KeptHistory::Changes read = Kept().Read();
  EXPECT_TRUE(KeptHistory::Same(read, changes));
  ASSERT_EQ(read.keys.size(), 3u);
  EXPECT_EQ(read.keys[0].name, "Zeta");
  EXPECT_EQ(read.keys[1].value.integers, (std::vector<int>{-2147483647 - 1, 0, 7}));
  EXPECT_EQ(KeptHistory::Names(read), "Bolt, the key Zeta, the key Alpha, the key Empty");
  EXPECT_EQ(KeptHistory::Unkept(read), "");

  // Keys only: no entry, and no clear of the history either.
  ASSERT_TRUE(Kept().Keep({{}, {changes.keys[0]}}));
  EXPECT_TRUE(Kept().Read().entries.empty());
  EXPECT_EQ(KeptHistory::Names(Kept().Read()), "the key Zeta");

  KeptHistory::Changes many;
  for (std::size_t k = 0; k < KeptHistory::MaxKeys + 2; ++k)
    many.keys.push_back({"K" + std::to_string(k), ZEQPreferenceValue::OfText("v")});
  many.keys.insert(many.keys.begin() + 1,
                   {"Long", ZEQPreferenceValue::OfText(ZEQUnicodeString(
                                std::string(ImpactHistory::MaxFieldBytes + 1, 'x').c_str()))});
  ASSERT_TRUE(Kept().Keep(many));
  EXPECT_EQ(Kept().Read().keys.size(), KeptHistory::MaxKeys);
  EXPECT_EQ(KeptHistory::Unkept(many), "Long, K20, K21");
  EXPECT_TRUE(warnings_.empty());
}

// A file of the form that holds entries only, as earlier versions wrote it,
// is still read; one without keys is written in that form.
TEST_F(KeptHistoryTest, ReadsAndWritesTheEntriesOnlyForm) {
  Write("zeq-kept-history 1\nclear\nBolt\tPart\tu1\t-\t-\n");
  const KeptHistory::Changes read = Kept().Read();
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_TRUE(KeptHistory::IsClear(read.entries[0]));
  EXPECT_TRUE(read.entries[1].uuid == "u1");
  EXPECT_TRUE(read.keys.empty());
  ASSERT_TRUE(Kept().Keep(read));
  std::ifstream file(folder_ + "/ROQImpactCombo.kept");
  std::string header;
  std::getline(file, header);
  EXPECT_EQ(header, "zeq-kept-history 1");
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(KeptHistoryTest, AFileThatIsNotWhatItWritesIsSetAsideOnce) {
  const std::string header = "zeq-kept-history 1\n";
  const std::string keys = "zeq-kept-history 2\n";
  const struct {
    const char* what;
    std::string content;
    mode_t mode;
  } cases[] = {
      {"another header", "something else\nBolt\tPart\tu\t-\t-\n", 0600},
      {"a short line", header + "Bolt\tPart\n", 0600},
      {"a bad escape", header + "Bo\\qlt\tPart\tu\t-\t-\n", 0600},
      {"no name", header + "\tPart\tu\t-\t-\n", 0600},
      {"not UTF-8", header + "Bo\xC0lt\tPart\tu\t-\t-\n", 0600},
      {"no line end", header + "Bolt\tPart\tu\t-\t-", 0600},
      {"open to others", header + "Bolt\tPart\tu\t-\t-\n", 0644},
      {"a key in the entries-only form", header + "key\tNew\ttext\tv\n", 0600},
      {"a key of no kind", keys + "key\tNew\tblob\tv\n", 0600},
      {"integers that are not", keys + "key\tN\tintegers\t1 x\n", 0600},
      {"integers not as written", keys + "key\tN\tintegers\t01\n", 0600},
      {"a key of the history", keys + "key\tMRUName\ttext\tv\n", 0600},
      {"an entry after a key", keys + "key\tN\ttext\tv\nBolt\tPart\tu\t-\t-\n", 0600},
      {"more keys than kept", keys + Repeated("key\tN\ttext\tv\n", KeptHistory::MaxKeys + 1), 0600},
      {"more entries than kept", keys + Repeated("Bolt\tPart\tu\t-\t-\n", 21), 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    warnings_.clear();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
    Write(c.content, c.mode);
    EXPECT_TRUE(Kept().Read().Empty());
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("are damaged"), std::string::npos) << warnings_[0];
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/ROQImpactCombo.kept.damaged"));
    EXPECT_TRUE(Kept().Read().Empty());
    EXPECT_EQ(warnings_.size(), 1u) << "set aside once";
  }
}

} // namespace
