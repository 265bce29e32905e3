// SPDX-License-Identifier: Apache-2.0
// The settings server backend against a real server: the private one the
// test fixture starts, with a database of each test's own.
#include "ChildProcess.h"
#include "PostgresChangeFeed.h"
#include "PostgresConnection.h"
#include "PostgresPreferenceStorage.h"
#include "PrivateServer.h"
#include "ZEQSysPreferenceRepository.h"
#include "ZEQUnicodeString.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <memory>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
// The repository each Instance opens and the history writers are given. The SQL of the planted
// cases and the damaged-name checks spell the same name out as a literal, so a change here must be
// made there too.
const char* const Repository = "ROQImpactCombo";

// Gives one marker, "(none)", both for a key that is absent and for one that holds integers, so
// that a comparison with an expected text fails in either case without touching the iterator.
std::string Text(const ZEQPreferenceValues& values, const std::string& key) {
  auto found = values.find(key);
  // The end check must come first: the second half reads through the iterator.
  if (found == values.end() || found->second.kind != ZEQPreferenceValue::Text)
    return "(none)";
  return zeq_utf::EncodeUtf8(found->second.text.View());
}

/// A change that writes `text` under `key`.
ZEQPreferenceStorage::Change Write(const std::string& key, const std::string& text) {
  // Captures copies, as the change is run later, by Apply, when the arguments of Write may be
  // gone.
  return [key, text](ZEQPreferenceValues& values, std::set<std::string>& changed) {
    values[key] = ZEQPreferenceValue::OfText(ZEQUnicodeString(text.c_str()));
    // The change reports the key it wrote besides writing it, as the other changes in these tests
    // do.
    changed.insert(key);
  };
}

/// One running instance: its connection, storage and the warnings told.
struct Instance {
  // Shared, because the storage and, in some tests, a change feed work on this same connection.
  // Tests also reach it directly to ask for its server process or its state.
  std::shared_ptr<PostgresConnection> connection;
  std::unique_ptr<PostgresPreferenceStorage> storage;
  std::vector<std::string> warnings;

  // The options default to the program's own limits. Tests of silent servers and held locks pass
  // shorter ones, so that a failure shows within seconds.
  explicit Instance(const std::string& conninfo,
                    PostgresConnection::Options options = PostgresConnection::Options())
      : connection(std::make_shared<PostgresConnection>(conninfo, options)) {
    // Made in the body and not in the initializer list, since `warnings` is declared after
    // `storage` and would not exist yet if Make already had something to tell. The callback keeps
    // `this`, so an Instance has to stay where it was built.
    storage = PostgresPreferenceStorage::Make(
        connection, Repository, [this](const std::string& line) { warnings.push_back(line); });
  }
  // The values Apply hands back are dropped. A test that wants to know what was kept loads again,
  // and so asks the server and not this call.
  bool Save(const std::string& key, const std::string& text) {
    ZEQPreferenceValues values;
    return storage->Apply(Write(key, text), values);
  }
};

/// Waits for the descriptor to become readable (the failure bound only:
/// a notification comes within milliseconds).
bool Readable(int fd) {
  pollfd socket{fd, POLLIN, 0};
  // poll returns 1 when the one descriptor has an event, 0 after 30 seconds and -1 on an error;
  // the last two both read as false. A closed connection also counts as an event, which the test
  // of the ended connection relies on.
  return poll(&socket, 1, 30000) == 1;
}

class PostgresStorageTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here skips the test's body but not TearDown, which is why TearDown looks at
    // `database_` first.
    ASSERT_EQ(server_.Error(), "");
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    database_ = "zt_";
    for (char c : name)
      database_ += std::isalnum(static_cast<unsigned char>(c))
                       ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                       : '_';
    // PostgreSQL cuts names at 63 bytes, so the name is cut here and is the same wherever it is
    // used. For a planted case the prefix, the test's name and the slash take 3 + 38 + 1 = 42
    // characters, which leaves 21 for the case: "a_column_of_another_type" ends as
    // "a_column_of_another_t". Names that differ only after the cut would share a database.
    database_ = database_.substr(0, 63);
    // Encoding() is virtual and asked here, not in a constructor, so the override of a derived
    // fixture is the one that counts.
    ASSERT_TRUE(server_.MakeDatabase(database_, Encoding())) << server_.Error();
    // The tests need two ordinary roles, so the server has to offer at least two.
    alice_ = server_.Roles()[0];
    bob_ = server_.Roles()[1];
  }
  void TearDown() override {
    // Empty only when the server did not start, and then there is nothing to drop. The Instances
    // are local to the test's body and have closed their connections by now.
    if (!database_.empty())
      server_.DropDatabase(database_);
  }
  virtual std::string Encoding() const { return "UTF8"; }
  std::string Conninfo(const std::string& role) const { return server_.Conninfo(role, database_); }
  // Repeats the naming rule of the program, so that plain SQL can reach the same tables. The first
  // test holds the two together by comparing this name with the storage's Channel().
  std::string SchemaOf(const std::string& role) const { return "zeqhost_" + role; }

  PrivateServer server_;
  std::string database_;
  std::string alice_;
  std::string bob_;
};

// Both roles use the same repository name and key on one database. Bob's empty first load, and
// alice's value still being "Bolt" after bob saved "Shaft", show that the roles are kept apart by
// schema.
TEST_F(PostgresStorageTest, FirstUseMakesASchemaForEachRoleOnOneDatabase) {
  Instance alice(Conninfo(alice_));
  ASSERT_TRUE(alice.Save("MRUName", "Bolt")) << alice.storage->Failure();
  Instance bob(Conninfo(bob_));
  ZEQPreferenceValues values;
  ASSERT_TRUE(bob.storage->Load(values)) << bob.storage->Failure();
  EXPECT_TRUE(values.empty());
  ASSERT_TRUE(bob.Save("MRUName", "Shaft")) << bob.storage->Failure();

  // A third connection, under alice's role, finds the schema already made and must take it as it
  // is, with its data.
  Instance again(Conninfo(alice_));
  ASSERT_TRUE(again.storage->Load(values)) << again.storage->Failure();
  EXPECT_EQ(Text(values, "MRUName"), "Bolt");
  EXPECT_EQ(alice.storage->Channel(), SchemaOf(alice_));
  // Versioned, as the installed SQL made it; running that SQL again keeps it.
  const auto version = server_.Psql(alice_, database_,
                                    "SELECT version FROM " + SchemaOf(alice_) + ".schema_version");
  EXPECT_EQ(version.out, "1\n") << version.err;
}

TEST_F(PostgresStorageTest, ARoleWithoutTheCreateRightIsToldWhatItNeeds) {
  // The right is taken away before bob connects, so his first load is the one that tries to make
  // the schema and is refused.
  ASSERT_EQ(server_
                .Psql(server_.Admin(), database_,
                      "REVOKE CREATE ON DATABASE " + database_ + " FROM " + bob_)
                .status,
            0);
  Instance bob(Conninfo(bob_));
  ZEQPreferenceValues values;
  EXPECT_FALSE(bob.storage->Load(values));
  EXPECT_THAT(bob.storage->Failure(), HasSubstr("may not make its schema"));
  EXPECT_THAT(bob.storage->Failure(), HasSubstr("CREATE right"));
  EXPECT_THAT(bob.storage->Failure(), HasSubstr("database " + database_));
  EXPECT_FALSE(bob.storage->Offline()) << "the server answered";
  EXPECT_EQ(bob.storage->Failure().find('\n'), std::string::npos);

  // An administrator makes the schema for bob, who fills it with the
  // installed SQL; the program then takes it as its own.
  ASSERT_EQ(server_
                .Psql(server_.Admin(), database_,
                      "CREATE SCHEMA " + SchemaOf(bob_) + " AUTHORIZATION " + bob_)
                .status,
            0);
  // -X keeps a personal psqlrc out of the run. Without ON_ERROR_STOP psql would carry on after a
  // failed statement and still exit with 0, and the status check below would prove nothing.
  const auto filled = PrivateServer::Spawn({ZEQ_PSQL, "-X", "-q", "-v", "ON_ERROR_STOP=1", "-f",
                                            ZEQ_SQL_FOLDER "/001-schema.sql", Conninfo(bob_)});
  ASSERT_EQ(filled.status, 0) << filled.err;
  // The same Instance as was refused above: the refusal must not stick, and the next use has to
  // look at the schema again.
  ASSERT_TRUE(bob.Save("MRUName", "Bolt")) << bob.storage->Failure();
  ASSERT_TRUE(bob.storage->Load(values));
  EXPECT_EQ(Text(values, "MRUName"), "Bolt");
}

TEST_F(PostgresStorageTest, ASchemaAnotherRoleMadeUnderTheRolesNameIsRefused) {
  // bob, who may create schemas, takes alice's name before her first use.
  ASSERT_EQ(server_.Psql(bob_, database_, "CREATE SCHEMA " + SchemaOf(alice_)).status, 0);
  Instance alice(Conninfo(alice_));
  EXPECT_FALSE(alice.Save("MRUName", "Bolt"));
  EXPECT_THAT(alice.storage->Failure(), HasSubstr("belongs to another role"));
  // pg_class lists tables, indexes and sequences alike, so a count of 0 means that the refused
  // save made none of them in bob's schema.
  const auto rows = server_.Psql(bob_, database_,
                                 "SELECT count(*) FROM pg_catalog.pg_class WHERE relnamespace = '" +
                                     SchemaOf(alice_) + "'::regnamespace");
  EXPECT_EQ(rows.out, "0\n") << "nothing of alice's was kept in bob's schema";
}

TEST_F(PostgresStorageTest, AnotherRoleCanNeitherReadNorChangeARolesHistoryThroughPlainSql) {
  Instance alice(Conninfo(alice_));
  ASSERT_TRUE(alice.Save("MRUName", "Bolt")) << alice.storage->Failure();
  const std::string table = SchemaOf(alice_) + ".preference";
  // Covers reading, changing, deleting, emptying directly and by way of the parent table,
  // dropping, and adding a table. The message is checked besides the status, as a mistyped
  // statement would fail too and prove nothing about rights.
  for (const std::string& sql :
       {"SELECT * FROM " + table, "UPDATE " + table + " SET text = 'Nut'", "DELETE FROM " + table,
        "TRUNCATE " + table, "TRUNCATE " + SchemaOf(alice_) + ".repository CASCADE",
        "DROP TABLE " + table, "CREATE TABLE " + SchemaOf(alice_) + ".planted (x int)"}) {
    const auto run = server_.Psql(bob_, database_, sql);
    EXPECT_NE(run.status, 0) << sql;
    EXPECT_THAT(run.err, HasSubstr("permission denied")) << sql;
    EXPECT_EQ(run.out, "") << sql;
  }
  ZEQPreferenceValues values;
  ASSERT_TRUE(alice.storage->Load(values)) << alice.storage->Failure();
  EXPECT_EQ(Text(values, "MRUName"), "Bolt");
}

// Each append reads the stored list and writes it back longer. If two writers could read the same
// list, the later commit would wipe out the other's entry, so a lost entry shows that reading and
// writing were not one step.
TEST_F(PostgresStorageTest, TwoWorkstationsSavingAtOnceKeepEveryEntry) {
  constexpr int Each = 40;
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (const char* name : {"a", "b", "c"}) {
    writers.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
        ZEQ_HISTORY_WRITER, Conninfo(alice_), Repository, name, std::to_string(Each)}));
    ASSERT_TRUE(writers.back()->Started());
  }
  // All writers are heard from before the first is told to go. Otherwise the first could be
  // through its 40 saves before the last had connected, and nothing would overlap.
  for (auto& writer : writers)
    ASSERT_EQ(writer->ReadLine(), "ready");
  for (auto& writer : writers)
    ASSERT_TRUE(writer->WriteLine("go"));
  for (auto& writer : writers)
    EXPECT_EQ(writer->Wait(), 0);

  Instance alice(Conninfo(alice_));
  ZEQPreferenceValues values;
  ASSERT_TRUE(alice.storage->Load(values)) << alice.storage->Failure();
  const std::string list = Text(values, "list");
  // The closing semicolon belongs to the search: "a-1" alone would also be found in "a-11;", and a
  // lost entry would go unseen.
  for (const char* name : {"a", "b", "c"})
    for (int i = 0; i < Each; ++i)
      EXPECT_THAT(list, HasSubstr(std::string(name) + "-" + std::to_string(i) + ";"));
  // 3 writers with 40 entries each make 120 semicolons. The search above finds lost entries; this
  // count also finds one written twice.
  EXPECT_EQ(std::count(list.begin(), list.end(), ';'), 3 * Each);
}

TEST_F(PostgresStorageTest, TheChangeFeedHearsAnotherInstancesCommitOnceAndNotItsOwn) {
  Instance here(Conninfo(alice_));
  ZEQPreferenceValues values;
  // The first load makes the schema, so the feed is built on a connection and a channel that are
  // already in use.
  ASSERT_TRUE(here.storage->Load(values)) << here.storage->Failure();
  PostgresChangeFeed feed(here.connection, here.storage->Channel(), Repository);
  ASSERT_EQ(feed.Failure(), "");
  ASSERT_GE(feed.Descriptor(), 0);

  // The feed shares its connection with the storage that saves here, so this commit is announced
  // on the very connection that listens.
  ASSERT_TRUE(here.Save("MRUName", "own"));
  EXPECT_FALSE(feed.Check()) << "its own save";

  // Another workstation: a process of its own.
  ChildProcess there({ZEQ_HISTORY_WRITER, Conninfo(alice_), Repository, "there", "1"});
  ASSERT_EQ(there.ReadLine(), "ready");
  ASSERT_TRUE(there.WriteLine("go"));
  ASSERT_EQ(there.Wait(), 0);
  bool heard = false;
  // Readable bytes need not hold a complete notification, so one wake-up proves nothing. The loop
  // waits and checks until the feed reports the change, and stops at the first failure or silent
  // 30 seconds.
  while (!heard) {
    ASSERT_TRUE(Readable(feed.Descriptor()));
    heard = feed.Check();
    ASSERT_EQ(feed.Failure(), "");
  }
  EXPECT_FALSE(feed.Check()) << "each change is taken once";
  ASSERT_TRUE(here.storage->Load(values));
  // The writer was given a count of 1, so its only entry has the index 0, and it began with an
  // empty list.
  EXPECT_EQ(Text(values, "list"), "there-0;");
}

TEST_F(PostgresStorageTest, TheChangeFeedListensAgainOnceTheConnectionIsMadeAgain) {
  // `there` lives in the same process but has a connection of its own, and that is enough for the
  // feed to count its save as another's.
  Instance here(Conninfo(alice_)), there(Conninfo(alice_));
  ZEQPreferenceValues values;
  ASSERT_TRUE(here.storage->Load(values)) << here.storage->Failure();
  PostgresChangeFeed feed(here.connection, here.storage->Channel(), Repository);
  ASSERT_EQ(feed.Failure(), "");
  const auto ended = server_.Psql(server_.Admin(), database_,
                                  "SELECT pg_catalog.pg_terminate_backend(" +
                                      std::to_string(here.connection->BackendPid()) + ")");
  // "t" says only that the signal was sent. The server process may still be running for a moment,
  // hence the loop below.
  ASSERT_EQ(ended.out, "t\n") << ended.err;
  // The connection's end shows on the descriptor; the feed does not connect.
  while (here.connection->Connected()) {
    ASSERT_TRUE(Readable(feed.Descriptor()));
    EXPECT_FALSE(feed.Check());
  }
  // With the connection gone, Check still reports no change. The loss is told by Failure(), which
  // names the database.
  EXPECT_FALSE(feed.Check());
  EXPECT_THAT(feed.Failure(), HasSubstr("database " + database_));

  // The storage connects again; what was sent meanwhile may be lost, so
  // the feed says so once, and then hears the others again.
  ASSERT_TRUE(here.storage->Load(values)) << here.storage->Failure();
  EXPECT_TRUE(feed.Check());
  EXPECT_FALSE(feed.Check());
  // Shows that the feed listens on the new connection as well, and did not merely report the
  // reconnect.
  ASSERT_TRUE(there.Save("MRUName", "Bolt"));
  ASSERT_TRUE(Readable(feed.Descriptor()));
  EXPECT_TRUE(feed.Check());
}

TEST_F(PostgresStorageTest, ASaveTheServerCannotKeepKeepsNothingOfIt) {
  Instance alice(Conninfo(alice_));
  const char16_t nul[] = {u'x', u'\0', u'y'};
  // The length is given because a plain literal would end at its NUL and make the key "K". With it
  // the key holds four bytes: K, NUL, e and y.
  const std::string nulKey("K\0ey", 4);
  // The server's texts end at a NUL: sent, it would cut the value short.
  for (const auto& [key, text] : std::vector<std::pair<std::string, ZEQUnicodeString>>{
           {"B", ZEQUnicodeString(std::u16string(nul, 3))}, {nulKey, ZEQUnicodeString("y")}}) {
    ZEQPreferenceValues values;
    EXPECT_FALSE(alice.storage->Apply(
        [&](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
          stored["A"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("kept?"));
          stored[key] = ZEQPreferenceValue::OfText(text);
          // "A" sorts before "B" and before "K" in the set, so a storage that writes in the set's
          // order has already sent it when it meets the refused entry.
          changed = {"A", key};
        },
        values));
    EXPECT_THAT(alice.storage->Failure(), HasSubstr("NUL"));
    EXPECT_FALSE(alice.storage->Offline());
    // The refused save must leave the connection usable, with no transaction open, so the next
    // save on the same Instance goes through.
    ASSERT_TRUE(alice.Save("C", "after"));
    ASSERT_TRUE(alice.storage->Load(values));
    EXPECT_EQ(values.count("A"), 0u) << "written before the refused key, and not kept";
    // "K" is what the second key would have become if it had been cut at its NUL.
    EXPECT_EQ(values.count("K"), 0u);
    EXPECT_EQ(Text(values, "C"), "after");
  }
}

TEST_F(PostgresStorageTest, AChangeThatThrowsLeavesNoTransactionBehind) {
  Instance alice(Conninfo(alice_));
  ZEQPreferenceValues values;
  EXPECT_THROW(alice.storage->Apply(
                   [](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
                     stored["A"] = ZEQPreferenceValue::OfText(ZEQUnicodeString("half"));
                     changed.insert("A");
                     throw std::bad_alloc();
                   },
                   values),
               std::bad_alloc);
  // The history's lock was let go: another workstation saves at once (it
  // would otherwise wait out its statement limit and fail).
  PostgresConnection::Options quick;
  // One second is the whole statement limit of the second instance, so a lock left behind turns
  // into a quick failure and not a long wait.
  quick.statementMilliseconds = 1000;
  Instance other(Conninfo(alice_), quick);
  ASSERT_TRUE(other.Save("B", "whole")) << other.storage->Failure();
  // The instance whose change threw goes on with its own connection and sees the other's commit.
  ASSERT_TRUE(alice.storage->Load(values));
  EXPECT_EQ(values.count("A"), 0u);
  EXPECT_EQ(Text(values, "B"), "whole");
}

TEST_F(PostgresStorageTest, ASaveOfManyKeysKeepsEachTextAndIntegersAsTheyAre) {
  Instance alice(Conninfo(alice_));
  // Texts that read as the punctuation of the statement's lists, or as NULL.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"quote", "a\"b"}, {"backslash", "c:\\d\\"}, {"comma,{brace}", "x,y}{"}, {"null", "NULL"},
      {"empty", ""},     {"\"", " spaced  "}};
  ZEQPreferenceValues values;
  ASSERT_TRUE(alice.storage->Apply(
      [&](ZEQPreferenceValues& stored, std::set<std::string>& changed) {
        for (const auto& [key, text] : texts) {
          // Built from pointer and length, so the bytes go in just as the table lists them, the
          // empty text included.
          stored[key] =
              ZEQPreferenceValue::OfText(ZEQUnicodeString::FromUtf8(text.data(), text.size()));
          changed.insert(key);
        }
        // A negative number, zero and the largest 32-bit integer: the sign and both ends of the
        // digits have to come back unchanged.
        stored["numbers"] = ZEQPreferenceValue::OfIntegers({-3, 0, 2147483647});
        changed.insert("numbers");
      },
      values))
      << alice.storage->Failure();
  // A connection of its own, so what is compared comes from the server and not from anything the
  // writer still holds.
  Instance reader(Conninfo(alice_));
  ZEQPreferenceValues loaded;
  ASSERT_TRUE(reader.storage->Load(loaded)) << reader.storage->Failure();
  // Six texts and one entry of integers make 7. A key split at its comma or brace would raise the
  // count, and two keys run together would lower it.
  EXPECT_EQ(loaded.size(), texts.size() + 1);
  for (const auto& [key, text] : texts)
    EXPECT_EQ(Text(loaded, key), text) << key;
  ASSERT_EQ(loaded.count("numbers"), 1u);
  EXPECT_EQ(loaded["numbers"].integers, (std::vector<int>{-3, 0, 2147483647}));
  EXPECT_TRUE(reader.warnings.empty());
}

// The schema's shape is checked once per connection: a table changed while
// a session runs is still refused in one line at its next load and save,
// and the change of the save is not kept.
TEST_F(PostgresStorageTest, ATableChangedDuringASessionIsRefusedInOneLine) {
  for (const char* sql : {"ALTER TABLE SCHEMA.preference DROP COLUMN integers",
                          "ALTER TABLE SCHEMA.preference ALTER COLUMN text TYPE bytea USING "
                          "convert_to(text, 'UTF8')",
                          "DROP TABLE SCHEMA.preference"}) {
    SCOPED_TRACE(sql);
    // Each statement spoils the schema for good, so every round begins with a fresh database; the
    // first round replaces the one SetUp made. The Instance of the round before has already been
    // destroyed.
    server_.DropDatabase(database_);
    ASSERT_TRUE(server_.MakeDatabase(database_, Encoding())) << server_.Error();
    Instance alice(Conninfo(alice_));
    ASSERT_TRUE(alice.Save("MRUName", "Bolt")) << alice.storage->Failure();
    std::string planted = sql;
    // One replacement is enough, as each of these statements names SCHEMA once.
    planted.replace(planted.find("SCHEMA"), 6, '"' + SchemaOf(alice_) + '"');
    const auto run = server_.Psql(alice_, database_, planted);
    ASSERT_EQ(run.status, 0) << run.err;

    // This Instance has already saved over its connection, so its check of the schema is behind
    // it. The refusal has to come from the save itself meeting the changed table.
    EXPECT_FALSE(alice.Save("Fresh", "Nut"));
    EXPECT_THAT(alice.storage->Failure(), HasSubstr("changed by someone else"));
    EXPECT_EQ(alice.storage->Failure().find('\n'), std::string::npos);
    EXPECT_FALSE(alice.storage->Offline());
    ZEQPreferenceValues values;
    EXPECT_FALSE(alice.storage->Load(values));
    EXPECT_THAT(alice.storage->Failure(), HasSubstr("changed by someone else"));
  }
}

/// Data planted on the server by someone else than this program.
struct Planted {
  // Also becomes the test's name, with each character other than a letter or digit turned into an
  // underscore, so it has to stay distinct after that.
  const char* what;
  const char* sql; // SCHEMA stands for the role's schema
  bool loads;      // the rest is read; else the whole load is refused
  // Must occur in the single warning when `loads` is true, and in the storage's Failure() when it
  // is false.
  const char* told;
};

// Names the case, so that the test's name is the same in every build.
void PrintTo(const Planted& planted, std::ostream* out) {
  *out << planted.what;
}

// Every case here runs on a database of the encoding below, not just the one that plants invalid
// UTF-8.
class PlantedDataTest : public PostgresStorageTest, public ::testing::WithParamInterface<Planted> {
protected:
  // Invalid UTF-8 can only be planted where the server does not check it.
  std::string Encoding() const override { return "SQL_ASCII"; }
};

// Replaces each SCHEMA; the trigger case has three. The search is case-sensitive, so in
// "SCHEMA.schema_version" only the first word changes. It goes on from the start of what was just
// put in, so `schema` must not contain the word SCHEMA itself, or the loop would not end.
std::string WithSchema(std::string sql, const std::string& schema) {
  for (std::size_t at = sql.find("SCHEMA"); at != std::string::npos; at = sql.find("SCHEMA", at))
    sql.replace(at, 6, schema);
  return sql;
}

TEST_P(PlantedDataTest, IsRefusedInOneLineAndNothingElseIsLost) {
  const Planted& planted = GetParam();
  Instance alice(Conninfo(alice_));
  ASSERT_TRUE(alice.Save("MRUName", "Bolt")) << alice.storage->Failure();
  const auto run =
      server_.Psql(alice_, database_, WithSchema(planted.sql, '"' + SchemaOf(alice_) + '"'));
  ASSERT_EQ(run.status, 0) << run.err;

  // The data is planted through psql after alice's save, and then read over a new connection,
  // which meets the schema and the rows for the first time.
  Instance reader(Conninfo(alice_));
  ZEQPreferenceValues values;
  const bool loaded = reader.storage->Load(values);
  ASSERT_EQ(loaded, planted.loads) << planted.what << ": " << reader.storage->Failure();
  // A load that succeeds must have given exactly one warning. With none or several, `said` stays
  // empty and the search for `told` fails.
  const std::string said =
      loaded ? (reader.warnings.size() == 1 ? reader.warnings[0] : "") : reader.storage->Failure();
  EXPECT_THAT(said, HasSubstr(planted.told)) << planted.what;
  EXPECT_EQ(said.find('\n'), std::string::npos);
  if (loaded) {
    EXPECT_EQ(Text(values, "MRUName"), "Bolt") << planted.what;
    EXPECT_EQ(values.count("planted"), 0u);
    // Moved aside on the server, kept whole: told once, to the first reader.
    EXPECT_THAT(said,
                HasSubstr("moved aside on the server to the repository ROQImpactCombo.damaged-"));
    // A second reader finds the good value and has nothing to be warned of, since the damaged row
    // no longer stands in the repository it reads.
    Instance later(Conninfo(alice_));
    ASSERT_TRUE(later.storage->Load(values)) << later.storage->Failure();
    EXPECT_EQ(later.warnings, std::vector<std::string>());
    EXPECT_EQ(Text(values, "MRUName"), "Bolt");
    const auto aside =
        server_.Psql(alice_, database_,
                     WithSchema("SELECT count(*) FROM SCHEMA.preference WHERE key = 'planted' AND "
                                "repository LIKE 'ROQImpactCombo.damaged-%'",
                                SchemaOf(alice_)));
    EXPECT_EQ(aside.out, "1\n") << aside.err;
    return;
  }
  // A save is refused as well, and writes nothing.
  EXPECT_FALSE(reader.Save("Fresh", "Nut"));
  // Counted with psql, as the storage refuses to load this schema and cannot be asked itself.
  const auto stored = server_.Psql(
      alice_, database_,
      WithSchema("SELECT count(*) FROM SCHEMA.preference WHERE key = 'Fresh'", SchemaOf(alice_)));
  EXPECT_EQ(stored.out, "0\n") << planted.what << stored.err;
}

// The first three cases spoil one row and the rest still loads; the others alter the schema or its
// version, and the whole load is refused. 67108865 is the limit of 67108864 plus one, the smallest
// text that is too long. The row with both a text and integers can only go in after its constraint
// is dropped.
INSTANTIATE_TEST_SUITE_P(
    Server, PlantedDataTest,
    ::testing::Values(
        Planted{"a text one byte over the limit",
                "INSERT INTO SCHEMA.preference VALUES ('ROQImpactCombo', 'planted', "
                "repeat('x', 67108865), NULL)",
                true, "more than the limit of 67108864"},
        Planted{"invalid UTF-8",
                "INSERT INTO SCHEMA.preference VALUES ('ROQImpactCombo', 'planted', "
                "E'ok\\xC0\\xAF', NULL)",
                true, "not UTF-8"},
        Planted{"integers that do not read",
                "INSERT INTO SCHEMA.preference VALUES ('ROQImpactCombo', 'planted', NULL, "
                "'1 two 3')",
                true, "integers that do not read"},
        Planted{"both a text and integers, the check dropped",
                "ALTER TABLE SCHEMA.preference DROP CONSTRAINT preference_check;"
                "INSERT INTO SCHEMA.preference VALUES ('ROQImpactCombo', 'planted', 't', '1')",
                false, "changed by someone else"},
        Planted{"a column added", "ALTER TABLE SCHEMA.preference ADD COLUMN extra integer", false,
                "changed by someone else"},
        Planted{"a column of another type",
                "ALTER TABLE SCHEMA.preference ALTER COLUMN text TYPE bytea USING "
                "convert_to(text, 'UTF8')",
                false, "changed by someone else"},
        Planted{"a trigger",
                "CREATE FUNCTION SCHEMA.f() RETURNS trigger LANGUAGE plpgsql AS "
                "$$BEGIN RETURN NEW; END$$;"
                "CREATE TRIGGER t BEFORE INSERT ON SCHEMA.preference FOR EACH ROW EXECUTE "
                "FUNCTION SCHEMA.f()",
                false, "changed by someone else"},
        Planted{"a table opened to another role", "GRANT SELECT ON SCHEMA.preference TO PUBLIC",
                false, "changed by someone else"},
        Planted{"a later version", "UPDATE SCHEMA.schema_version SET version = 99", false,
                "made by a later version"}),
    [](const ::testing::TestParamInfo<Planted>& info) {
      // GoogleTest accepts only letters, digits and underscores here and wants each name once:
      // "invalid UTF-8" becomes "invalid_UTF_8".
      std::string name;
      for (const char* at = info.param.what; *at; ++at)
        name += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
      return name;
    });

TEST_F(PostgresStorageTest, ABadPasswordOrPortIsToldInOneLineWithoutThePassword) {
  // In the last case below it stands twice, as the password and next to the bad escape, so a
  // message that quoted either part of the connection string would show it.
  const std::string secret = "Sw0rdfish-not-the-password";
  struct Case {
    std::string conninfo;
    const char* told;
  };
  const std::string wrongPort = "1";
  for (const Case& attempt :
       std::vector<Case>{{"host=127.0.0.1 port=" + server_.Port() + " dbname=" + database_ +
                              " user=" + alice_ + " passfile=/dev/null password=" + secret,
                          "password authentication failed"},
                         {"postgresql://" + alice_ + ":" + secret + "@127.0.0.1:" + server_.Port() +
                              "/" + database_ + "?passfile=/dev/null",
                          "password authentication failed"},
                         {"host=127.0.0.1 port=" + wrongPort + " dbname=" + database_ +
                              " user=" + alice_ + " password=" + secret,
                          "refused"},
                         {"postgresql://" + alice_ + ":" + secret + "@127.0.0.1:" + server_.Port() +
                              "/?bad%zz" + secret,
                          "connection string cannot be read"}}) {
    Instance alice(attempt.conninfo);
    ZEQPreferenceValues values;
    EXPECT_FALSE(alice.storage->Load(values));
    const std::string said = alice.storage->Failure();
    EXPECT_THAT(said, HasSubstr(attempt.told)) << said;
    EXPECT_THAT(said, Not(HasSubstr(secret))) << said;
    EXPECT_EQ(said.find('\n'), std::string::npos) << said;
    // None of these attempts got as far as a session, so each counts as offline, even where the
    // server itself turned the password down. A role that gets in but lacks a right does not.
    EXPECT_TRUE(alice.storage->Offline()) << said;
    // A connection string that cannot be read gives no address to name, so the address is looked
    // for only in the other three cases.
    if (std::string(attempt.told) != "connection string cannot be read") {
      // One side is made a std::string so that the texts are compared and not the two pointers.
      const std::string port = attempt.told == std::string("refused") ? wrongPort : server_.Port();
      EXPECT_THAT(said, HasSubstr("127.0.0.1 port " + port + " database " + database_)) << said;
    }
  }
}

TEST_F(PostgresStorageTest, APasswordFromThePasswordFileIsInNoMessage) {
  // The query fails after the connection was made with the file's password.
  Instance alice(Conninfo(alice_));
  // Nothing has been asked of the connection yet: making it is what connects, here with the
  // password from the file.
  ASSERT_TRUE(alice.connection->Connected()) << alice.connection->Failure();
  const std::string password = server_.Passwords().at(alice_);
  // An empty password would be found in every message and fail the last check for the wrong
  // reason.
  ASSERT_FALSE(password.empty());
  // A letter first: a password that starts with enough digits would be
  // out of range before it is found to be no number.
  EXPECT_FALSE(alice.connection->Run("SELECT 'x" + password + "'::integer"));
  // PostgreSQL quotes the value it could not convert in this error, so the message would carry the
  // password if it were passed on as it came.
  EXPECT_THAT(alice.connection->Failure(), HasSubstr("invalid input syntax"));
  EXPECT_THAT(alice.connection->Failure(), Not(HasSubstr(password)));
}

TEST_F(PostgresStorageTest, ASilentServerHoldsTheCallerOnlyToTheBounds) {
  // A listener that never answers: the kernel completes the connection, and
  // then nothing comes, as from a stopped server.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // Zeroed, so the port is 0 and bind lets the system choose a free one. getsockname then tells
  // which it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));
  PostgresConnection::Options quick;
  // The connection string below asks for connect_timeout=0, which libpq takes as waiting without
  // end. The limit set here has to win over it.
  quick.connectTimeoutSeconds = 2;
  Instance silent("host=127.0.0.1 port=" + port + " dbname=" + database_ + " user=" + alice_ +
                      " connect_timeout=0",
                  quick);
  EXPECT_FALSE(silent.connection->Connected());
  EXPECT_THAT(silent.connection->Failure(), HasSubstr("127.0.0.1 port " + port));
  EXPECT_THAT(silent.connection->Failure(), HasSubstr("timeout"));
  close(listener);

  // The server process serving a connection stopped mid-session: the query
  // gives up at its deadline, and the next one connects again.
  quick.statementMilliseconds = 1000;
  Instance alice(Conninfo(alice_), quick);
  ASSERT_TRUE(alice.Save("MRUName", "Bolt")) << alice.storage->Failure();
  // Taken while the process still answers. The signal below can reach it because the test server
  // runs on this same machine.
  const int backend = alice.connection->BackendPid();
  ASSERT_GT(backend, 0);
  // Wakes the process when the scope is left. Without it, a stopped server process would stay
  // behind with its connection to the test's database.
  struct Stopped {
    int pid;
    ~Stopped() { kill(pid, SIGCONT); }
  };
  {
    // The signal is checked before the guard is made, so the guard only ever wakes a process that
    // was sent the stop.
    ASSERT_EQ(kill(backend, SIGSTOP), 0);
    const Stopped stopped{backend};
    EXPECT_FALSE(alice.Save("MRUName", "Nut"));
  }
  EXPECT_THAT(alice.storage->Failure(), HasSubstr("did not answer"));
  EXPECT_TRUE(alice.storage->Offline());
  // The connection is given up after the deadline: an answer that came late could otherwise be
  // taken for the answer to the next query.
  EXPECT_FALSE(alice.connection->Connected());
  ZEQPreferenceValues values;
  // Loading connects anew, to another server process, and finds "Bolt": the save that timed out
  // was not kept.
  ASSERT_TRUE(alice.storage->Load(values)) << alice.storage->Failure();
  EXPECT_EQ(Text(values, "MRUName"), "Bolt");
}

TEST(PrivateServerScript, KeepsThePasswordsInAPrivateFileAndPrintsNone) {
  PrivateServer server;
  ASSERT_EQ(server.Error(), "");
  struct stat file;
  ASSERT_EQ(stat(server.PassFile().c_str(), &file), 0);
  // Only the owner may read or write the file; the mask leaves out the bits for the file's type.
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  const auto passwords = server.Passwords();
  // The administrator has a password too, hence one more than there are ordinary roles.
  EXPECT_EQ(passwords.size(), 1 + server.Roles().size());
  const auto env = PrivateServer::Spawn({"/bin/cat", server.EnvFile()});
  for (const auto& [role, password] : passwords)
    EXPECT_THAT(env.out, Not(HasSubstr(password))) << role;
  // Only 127.0.0.1 is listened on, and only with passwords.
  const auto settings = server.Psql(server.Admin(), "postgres",
                                    "SHOW listen_addresses; SHOW unix_socket_directories;"
                                    "SELECT count(*) FROM pg_catalog.pg_hba_file_rules"
                                    " WHERE auth_method <> 'scram-sha-256'");
  // Three answers, one a line: the address, an empty line as there is no directory for Unix
  // sockets, and 0 rules that let someone in by another method.
  EXPECT_EQ(settings.out, "127.0.0.1\n\n0\n") << settings.err;
}
} // namespace

// A wait for a silent server is told to the wait hook as it goes, with its
// bound, and ends as soon as the hook gives up, long before the bound.
TEST(PostgresConnectionWait, TheHookSeesTheWaitAndCanEndIt) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Bound but not yet listening: the port is reserved for this test, and a connection to it is
  // refused at once.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  PostgresConnection::Options options;
  options.connectTimeoutSeconds = 60;
  // Refused while the port does not listen yet; then it listens and never
  // answers, as a stopped server.
  PostgresConnection connection("host=127.0.0.1 port=" + std::to_string(ntohs(address.sin_port)) +
                                    " dbname=zeq user=nobody connect_timeout=0",
                                options);
  // The first attempt is over before the hook is set, so it adds nothing to `calls`.
  ASSERT_FALSE(connection.Connected());
  ASSERT_EQ(listen(listener, 4), 0);
  std::vector<std::pair<int, int>> calls;
  connection.SetWaitHook([&](int waited, int most) {
    calls.emplace_back(waited, most);
    // The call is recorded before the size is read: the first two calls see 1 and 2 and let the
    // wait go on, the third sees 3 and ends it.
    return calls.size() < 3;
  });
  EXPECT_FALSE(connection.Ensure());
  // Exactly three also means that the hook is not asked again once it has given up.
  ASSERT_EQ(calls.size(), 3u);
  // The bound reaches the hook in milliseconds: 60 seconds are 60000. Ending below 10000 shows
  // that the hook stopped the wait and not the timeout.
  EXPECT_EQ(calls.back().second, 60000);
  EXPECT_GE(calls.back().first, calls.front().first);
  EXPECT_LT(calls.back().first, 10000);
  EXPECT_THAT(connection.Failure(), HasSubstr("cancelled"));
  close(listener);
}
