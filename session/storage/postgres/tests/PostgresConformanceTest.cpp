// SPDX-License-Identifier: Apache-2.0
// The settings server backend passes what every backend must, against the
// private server the test fixture starts, with a database of each test's
// own.
#include "BackendConformance.h"
#include "PostgresBackend.h"
#include "PostgresConnection.h"
#include "PrivateServer.h"
#include "ZEQSysPreferenceRepository.h"

#include <cctype>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace {

/// A settings folder of its own on a database of its own. Another program
/// holds the store as a save of another workstation does: a transaction
/// that has locked the repository's row. Damage is what plain SQL can put
/// past the program: every value of the repository over the store's limit.
class PostgresWorkstation {
public:
  // A server's load reads the last commit, which a hold does not change.
  static constexpr bool ReadsWhileHeld = true;

  PostgresWorkstation() {
    if (!server_.Error().empty()) {
      ADD_FAILURE() << server_.Error();
      return;
    }
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    database_ = "zc_";
    for (char c : test)
      if (std::isalnum(static_cast<unsigned char>(c)))
        database_ += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    database_ = database_.substr(0, 60);
    if (!server_.MakeDatabase(database_))
      ADD_FAILURE() << server_.Error();
    role_ = server_.Roles()[0];
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary && *temporary ? temporary : "/tmp") + "/zeq-conformance.XXXXXX";
    if (mkdtemp(pattern.data()))
      folder_ = pattern + "/settings";
  }
  ~PostgresWorkstation() {
    Release();
    if (!database_.empty())
      server_.DropDatabase(database_);
    if (!folder_.empty())
      std::filesystem::remove_all(std::filesystem::path(folder_).parent_path());
  }
  PostgresWorkstation(const PostgresWorkstation&) = delete;
  PostgresWorkstation& operator=(const PostgresWorkstation&) = delete;

  std::unique_ptr<PreferenceBackend> Instance(std::function<void(const std::string&)> warn,
                                              int waitMilliseconds) {
    return std::make_unique<PostgresBackend>(server_.Conninfo(role_, database_), folder_,
                                             std::move(warn),
                                             SqliteBackend::Options{waitMilliseconds, false});
  }
  void Hold() {
    holder_ = std::make_unique<PostgresConnection>(server_.Conninfo(role_, database_));
    ASSERT_TRUE(holder_->Run("BEGIN")) << holder_->Failure();
    const PostgresConnection::Result locked = holder_->Query(
        "SELECT 1 FROM " + Schema() + ".repository WHERE name = 'Conformance' FOR UPDATE");
    ASSERT_TRUE(locked) << holder_->Failure();
    ASSERT_EQ(locked.Rows(), 1) << "nothing to hold: the repository was never saved";
  }
  void Release() {
    if (holder_) {
      EXPECT_TRUE(holder_->Run("ROLLBACK")) << holder_->Failure();
    }
    holder_.reset();
  }
  void Damage() {
    const PrivateServer::Run run = server_.Psql(
        role_, database_,
        "UPDATE " + Schema() + ".preference SET integers = NULL, text = pg_catalog.repeat('x', " +
            std::to_string(ZEQSysPreferenceRepository::MaxTextBytes + 1) +
            ") WHERE repository = 'Conformance';");
    EXPECT_EQ(run.status, 0) << run.err;
  }
  int SetAside() const {
    const PrivateServer::Run run =
        server_.Psql(role_, database_,
                     "SELECT pg_catalog.count(*) FROM " + Schema() +
                         ".repository WHERE name LIKE 'Conformance.damaged%';");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0 ? std::stoi(run.out) : -1;
  }

private:
  std::string Schema() const { return "zeqhost_" + role_; }

  PrivateServer server_;
  std::string database_;
  std::string role_;
  std::string folder_;
  std::unique_ptr<PostgresConnection> holder_;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Postgres, BackendConformance, PostgresWorkstation);

// A save another's hold kept out is no sign of a server away: nothing is
// told as offline, and nothing is meant to wait for a later connection.
TEST(PostgresHold, ASaveKeptOutByAnothersHoldIsNotTakenForAServerAway) {
  PostgresWorkstation workstation;
  std::vector<std::string> warnings;
  auto backend =
      workstation.Instance([&](const std::string& line) { warnings.push_back(line); }, 0);
  auto opened = backend->Open("Conformance");
  ASSERT_TRUE(opened) << opened.Error();
  ZEQPreferenceStorage& storage = **opened;
  ZEQPreferenceValues values;
  auto write = [](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
    stored["n"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("1"));
    changed = {"n"};
  };
  ASSERT_TRUE(storage.Apply(write, values)) << storage.Failure();
  workstation.Hold();
  EXPECT_FALSE(storage.Apply(write, values));
  EXPECT_NE(storage.Failure().find("held by another save"), std::string::npos) << storage.Failure();
  EXPECT_FALSE(backend->SendsKeptLater());
  EXPECT_EQ(backend->State().rfind("connected to the settings server", 0), 0u) << backend->State();
  EXPECT_EQ(warnings, std::vector<std::string>());
  workstation.Release();
  EXPECT_TRUE(storage.Apply(write, values)) << storage.Failure();
}
