// SPDX-License-Identifier: Apache-2.0
// The file that keeps the history entries a held store could not take:
// what it keeps comes back exactly, and a file that is not what it writes
// is set aside once, with nothing of it taken.
#include "KeptHistory.h"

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

HistoryEntry Entry(const char* name, const char* uuid) {
  return {ZEQUnicodeString(name), ZEQUnicodeString("Part"), ZEQUnicodeString(uuid),
          ZEQUnicodeString("-"), ZEQUnicodeString("-")};
}

TEST_F(KeptHistoryTest, KeepsEntriesInOrderExactlyAndGoesWhenNoneWaits) {
  const std::vector<HistoryEntry> entries = {Entry("Tab\there \\ and\nline", "u1"),
                                             Entry("élément", "u2")};
  const Expected<void> kept = Kept().Keep(entries);
  ASSERT_TRUE(kept) << kept.Error();
  struct stat info;
  ASSERT_EQ(stat((folder_ + "/ROQImpactCombo.kept").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::vector<HistoryEntry> read = Kept().Read();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(read[0].name == "Tab\there \\ and\nline");
  EXPECT_TRUE(read[1].name == "élément");
  EXPECT_TRUE(read[1].uuid == "u2");
  EXPECT_EQ(KeptHistory::Names(read), "élément, Tab\\there \\\\ and\\nline");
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
    ASSERT_TRUE(Kept().Keep(entries));
    const std::vector<HistoryEntry> read = Kept().Read();
    ASSERT_EQ(read.size(), entries.size());
    EXPECT_TRUE(KeptHistory::IsClear(read[0]));
    EXPECT_EQ(KeptHistory::Names(read),
              entries.size() == 1 ? "the clear of the history" : "Bolt, the clear of the history");
  }
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(KeptHistoryTest, AFileThatIsNotWhatItWritesIsSetAsideOnce) {
  const std::string header = "zeq-kept-history 1\n";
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    warnings_.clear();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
    Write(c.content, c.mode);
    EXPECT_TRUE(Kept().Read().empty());
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("are damaged"), std::string::npos) << warnings_[0];
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/ROQImpactCombo.kept.damaged"));
    EXPECT_TRUE(Kept().Read().empty());
    EXPECT_EQ(warnings_.size(), 1u) << "set aside once";
  }
}

} // namespace
