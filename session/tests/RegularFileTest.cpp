// SPDX-License-Identifier: Apache-2.0
// What a file from outside is refused for, and whether the refusal says
// that nothing is there, which callers take as no failure at all.
#include "RegularFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks how a file is read within a byte limit and what each refusal reports. SetUp builds a
// fresh folder holding a twelve-byte file, a link to it, a FIFO and a subfolder, and the tests
// point RegularFile at these by name. One test reads successfully, directly and through the link;
// the others compare the message or cause of a refusal. TearDown removes the folder.
class RegularFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zeq-regular.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::ofstream(folder_ + "/file") << "twelve bytes";
    ASSERT_EQ(symlink("file", (folder_ + "/link").c_str()), 0);
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(mkfifo((folder_ + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((folder_ + "/folder").c_str(), 0700), 0);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string folder_;
};

TEST_F(RegularFileTest, ReadsARegularFileWithinItsLimit) {
  // The limit is inclusive: the text is exactly 12 bytes and passes at 12, while the table below
  // has it refused at 11.
  const Expected<std::string> read = RegularFile::Read(folder_ + "/file", 12);
  ASSERT_TRUE(read) << read.Error();
  EXPECT_EQ(*read, "twelve bytes");
  const Expected<std::string> followed = RegularFile::Read(folder_ + "/link", 12);
  ASSERT_TRUE(followed) << followed.Error();
  EXPECT_EQ(*followed, "twelve bytes");
}

TEST_F(RegularFileTest, RefusesWhatIsNoRegularFileSayingWhyAndWhetherItIsMissing) {
  struct Case {
    const char* name;
    bool followLink;
    std::size_t limit;
    const char* message;
    Failure::Cause cause;
  };
  const Case cases[] = {
      {"missing", true, 100, "No such file or directory", Failure::Cause::Missing},
      {"fifo", true, 100, "it is a FIFO, not a regular file", Failure::Cause::Other},
      {"folder", true, 100, "it is a folder", Failure::Cause::Other},
      {"link", false, 100, "it is a symbolic link", Failure::Cause::Other},
      {"file", true, 11, "it is larger than 11 bytes", Failure::Cause::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_ + "/" + c.name;
    const Expected<int> fd = RegularFile::Open(path, c.followLink);
    // A failed open hands its reason on, so refusals by Open and by ReadAll meet the same checks
    // below.
    Expected<std::string> read = fd ? RegularFile::ReadAll(*fd, c.limit) : fd.Why();
    if (fd)
      close(*fd);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.Error(), c.message);
    EXPECT_EQ(read.Cause(), c.cause);
  }
}

TEST_F(RegularFileTest, AFileTheUserMayNotReadSaysSo) {
  // Root bypasses permission bits, so mode 0 would refuse it nothing.
  if (geteuid() == 0)
    GTEST_SKIP() << "root reads every file";
  ASSERT_EQ(chmod((folder_ + "/file").c_str(), 0), 0);
  const Expected<std::string> read = RegularFile::Read(folder_ + "/file", 100);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.Cause(), Failure::Cause::Denied);
}

} // namespace
