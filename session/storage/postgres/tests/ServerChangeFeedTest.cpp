// SPDX-License-Identifier: Apache-2.0
// The settings server's change feed as a front end drives it, through the
// backend, against the private server the test fixture starts.
#include "ChildProcess.h"
#include "PostgresBackend.h"
#include "PrivateServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <poll.h>

namespace {
const char* const Repository = "ROQImpactCombo";

class ServerChangeFeedTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(server_.Error(), "");
    database_ =
        "zt_feed_" +
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 40);
    for (char& c : database_)
      c = std::isalnum(static_cast<unsigned char>(c))
              ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
              : '_';
    ASSERT_TRUE(server_.MakeDatabase(database_)) << server_.Error();
    const char* tmp = std::getenv("TMPDIR");
    folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/zeq-feed-test.XXXXXX";
    ASSERT_NE(mkdtemp(folder_.data()), nullptr);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    server_.DropDatabase(database_);
  }
  std::string Conninfo() const { return server_.Conninfo(server_.Roles()[0], database_); }

  PrivateServer server_;
  std::string database_;
  std::string folder_;
};

// A waiter that only wants changes, and never asks for the let-go, must
// still be able to sleep: a feed that asks to be checked again at once
// until its let-go is taken keeps every such instance spinning.
TEST_F(ServerChangeFeedTest, AChangeToldLeavesTheWaiterFreeToSleepUntilTheNext) {
  std::vector<std::string> warnings;
  PostgresBackend backend(
      Conninfo(), folder_ + "/here", [&](const std::string& line) { warnings.push_back(line); },
      SqliteBackend::Options{5000, false});
  auto storage = backend.Open(Repository);
  ASSERT_TRUE(storage);
  ZEQPreferenceValues values;
  ASSERT_TRUE((*storage)->Load(values)) << (*storage)->Failure();
  ChangeFeed* feed = backend.Feed(Repository);
  // Listening began with the first load's check of the connection, before
  // its read: nothing was missed, so nothing is read again.
  EXPECT_FALSE(feed->Check());
  EXPECT_EQ(feed->WaitMilliseconds(), -1);

  ChildProcess there({ZEQ_HISTORY_WRITER, Conninfo(), Repository, "there", "1"});
  ASSERT_EQ(there.ReadLine(), "ready");
  ASSERT_TRUE(there.WriteLine("go"));
  ASSERT_EQ(there.Wait(), 0);
  bool heard = false;
  while (!heard) {
    pollfd socket{feed->Descriptor(), POLLIN, 0};
    ASSERT_EQ(poll(&socket, 1, 30000), 1) << "no notification within the failure bound";
    heard = feed->Check();
  }
  EXPECT_EQ(feed->WaitMilliseconds(), -1) << "told, and nothing more to tell";
  EXPECT_FALSE(feed->Check());
  // The let-go is kept for whoever asks for it, once.
  EXPECT_TRUE(feed->TakeLetGo());
  EXPECT_FALSE(feed->TakeLetGo());
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}
} // namespace
