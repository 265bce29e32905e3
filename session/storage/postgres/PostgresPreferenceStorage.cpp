// SPDX-License-Identifier: Apache-2.0
#include "PostgresPreferenceStorage.h"

#include "PostgresConnection.h"
#include "PostgresSchema.h"
#include "StoredIntegers.h"
#include "ZEQSysPreferenceRepository.h"
#include "ZEQUnicodeString.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr std::size_t MaxNameBytes = 200;

bool IsPlainName(const std::string& name) {
  if (name.empty() || name.size() > MaxNameBytes || !zeq_utf::IsValidUtf8(name.data(), name.size()))
    return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F)
      return false;
  return true;
}

// A row's key, the sizes of what it holds, and each part only when it is
// within the limit ($2), so that an oversized value never crosses the
// network. The parts come as the bytes stored, unconverted (the server
// would refuse to send text that does not convert), and are checked here.
const char* const RowsQuery =
    "SELECT pg_catalog.octet_length(key)::text, pg_catalog.octet_length(text)::text,"
    " pg_catalog.octet_length(integers)::text,"
    " CASE WHEN pg_catalog.octet_length(key) <= $2::bigint"
    "  THEN pg_catalog.convert_to(key, 'SQL_ASCII') END,"
    " CASE WHEN pg_catalog.octet_length(text) <= $2::bigint"
    "  THEN pg_catalog.convert_to(text, 'SQL_ASCII') END,"
    " CASE WHEN pg_catalog.octet_length(integers) <= $2::bigint"
    "  THEN pg_catalog.convert_to(integers, 'SQL_ASCII') END,"
    " ctid::text"
    " FROM %s.preference WHERE repository = $1";

// The server's code for a lock not had within lock_timeout (or NOWAIT).
const char* const LockNotAvailable = "55P03";
const char* const QueryCanceled = "57014";

// One element of an array literal: quoted, so that no text reads as NULL
// or as the literal's own punctuation.
void AppendElement(std::string& literal, const std::optional<std::string>& element, bool first) {
  if (!first)
    literal += ',';
  if (!element) {
    literal += "NULL";
    return;
  }
  literal += '"';
  for (char c : *element) {
    if (c == '"' || c == '\\')
      literal += '\\';
    literal += c;
  }
  literal += '"';
}

std::string WithSchema(const char* sql, const std::string& schema) {
  std::string text = sql;
  for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at))
    text.replace(at, 2, schema);
  return text;
}
} // namespace

std::unique_ptr<PostgresPreferenceStorage>
PostgresPreferenceStorage::Make(std::shared_ptr<PostgresConnection> connection,
                                const std::string& name, Warn warn) {
  if (!connection || !IsPlainName(name))
    return nullptr;
  return std::unique_ptr<PostgresPreferenceStorage>(
      new PostgresPreferenceStorage(std::move(connection), name, std::move(warn)));
}

PostgresPreferenceStorage::PostgresPreferenceStorage(std::shared_ptr<PostgresConnection> connection,
                                                     std::string name, Warn warn)
    : connection_(std::move(connection)), schema_(new PostgresSchema(*connection_)),
      name_(std::move(name)), warn_(std::move(warn)) {}

PostgresPreferenceStorage::~PostgresPreferenceStorage() = default;

void PostgresPreferenceStorage::ListenToo() {
  schema_->ListenToo();
}

std::string PostgresPreferenceStorage::Channel() const {
  return schema_->Name();
}

bool PostgresPreferenceStorage::Fail(const std::string& why) {
  failure_ = why;
  damaged_.clear();
  offline_ = !connection_->Connected();
  if (!offline_)
    connection_->Run("ROLLBACK");
  return false;
}

bool PostgresPreferenceStorage::FailQuery() {
  const std::string state = connection_->FailedState();
  Fail(connection_->Failure());
  // The shape is checked once per connection; a table changed since then
  // is told as such, not as the statement it broke.
  if (!offline_ && schema_->ChangedSince(state))
    failure_ = schema_->Failure();
  return false;
}

bool PostgresPreferenceStorage::Load(ZEQPreferenceValues& values) {
  ZEQPreferenceValues previous;
  previous.swap(values);
  failure_.clear();
  offline_ = false;
  if (!schema_->Ensure())
    return Fail(schema_->Failure());
  // One statement, so one snapshot: no transaction of its own is needed.
  if (!ReadRows(values, previous)) {
    values.clear();
    return false;
  }
  // What was read stands whether or not the damage could be moved aside.
  SetDamageAside(false);
  failure_.clear();
  offline_ = false;
  return true;
}

bool PostgresPreferenceStorage::Lock() {
  held_ = false;
  // The repository's row is locked before anything is read: a second save
  // waits here until the first is committed, then reads what it wrote. The
  // row is made only on a repository's first save; a first save of another
  // instance at the same time waits on it, so the lock is taken again.
  const std::string& schema = schema_->Quoted();
  const std::string lock = "SELECT 1 FROM " + schema + ".repository WHERE name = $1 FOR UPDATE";
  if (!connection_->SetLockTimeout(waiting_ ? lockWaitMilliseconds_ : 0) ||
      !connection_->Run("BEGIN"))
    return FailQuery();
  PostgresConnection::Result locked = connection_->Query(lock, {name_});
  if (locked && locked.Rows() == 0) {
    locked = connection_->Query("INSERT INTO " + schema +
                                    ".repository (name) VALUES ($1) ON CONFLICT (name) DO NOTHING",
                                {name_});
    if (locked)
      locked = connection_->Query(lock, {name_});
  }
  if (locked)
    return true;
  const std::string state = connection_->FailedState();
  FailQuery();
  // Past the wait, another's save or hold still had the row.
  held_ = !offline_ && (state == LockNotAvailable || state == QueryCanceled);
  if (held_)
    failure_ = connection_->Describe() + ": the repository " + name_ +
               " is held by another save on the server";
  return false;
}

bool PostgresPreferenceStorage::HeldNow() {
  if (!connection_->Connected() || !schema_->Ensure() || !connection_->Run("BEGIN"))
    return false;
  const bool locked = static_cast<bool>(connection_->Query(
      "SELECT 1 FROM " + schema_->Quoted() + ".repository WHERE name = $1 FOR UPDATE NOWAIT",
      {name_}));
  const bool held = !locked && connection_->FailedState() == LockNotAvailable;
  if (connection_->Connected())
    connection_->Run("ROLLBACK");
  return held;
}

bool PostgresPreferenceStorage::SetDamageAside(bool inTransaction) {
  if (damaged_.empty())
    return true;
  const std::string& schema = schema_->Quoted();
  std::string rows = "{";
  for (const std::string& row : damaged_)
    AppendElement(rows, row, rows.size() == 1);
  rows += '}';
  const std::size_t count = damaged_.size();
  const std::string told = damageTold_;
  damaged_.clear();
  auto notMoved = [&] {
    warn_(told + "; left out, and not moved aside: " + failure_);
    return false;
  };
  if (!inTransaction && !Lock())
    return notMoved();
  // A repository of the damage's own, named by the transaction, so that an
  // earlier set-aside is never added to or replaced.
  PostgresConnection::Result aside = connection_->Query(
      "INSERT INTO " + schema +
          ".repository (name) SELECT $1 || '.damaged-' || pg_catalog.txid_current() RETURNING name",
      {name_});
  PostgresConnection::Result moved =
      aside ? connection_->Query("UPDATE " + schema +
                                     ".preference SET repository = $2 WHERE repository = $1"
                                     " AND ctid = ANY ($3::pg_catalog.tid[]) RETURNING 1",
                                 {name_, aside.Value(0, 0), rows})
            : PostgresConnection::Result();
  if (!moved) {
    FailQuery();
    return notMoved();
  }
  // Rows changed since they were read are no longer the damage found.
  if (!inTransaction && moved.Rows() == 0)
    return Fail(std::string());
  if (!inTransaction && !connection_->Run("COMMIT")) {
    FailQuery();
    return notMoved();
  }
  warn_(told +
        (count > 1 ? " (and " + std::to_string(count - 1) + " more values that cannot be read)"
                   : std::string()) +
        "; moved aside on the server to the repository " + aside.Value(0, 0));
  return true;
}

bool PostgresPreferenceStorage::Apply(const Change& change, ZEQPreferenceValues& values) {
  ZEQPreferenceValues previous;
  previous.swap(values);
  failure_.clear();
  offline_ = false;
  if (!schema_->Ensure())
    return Fail(schema_->Failure());
  if (!Lock())
    return false;
  if (!ReadRows(values, previous) || !SetDamageAside(true))
    return false;
  std::set<std::string> changed;
  {
    // A change that throws leaves no transaction open, which a later
    // statement would otherwise run in and commit.
    struct Abandon {
      PostgresConnection& connection;
      bool armed = true;
      ~Abandon() {
        if (armed && connection.Connected())
          connection.Run("ROLLBACK");
      }
    } abandon{*connection_};
    change(values, changed);
    abandon.armed = false;
  }
  if (!WriteRows(values, changed))
    return false;
  if (!connection_->Run("COMMIT"))
    return FailQuery();
  return true;
}

bool PostgresPreferenceStorage::ReadRows(ZEQPreferenceValues& values,
                                         const ZEQPreferenceValues& previous) {
  const std::size_t limit = ZEQSysPreferenceRepository::MaxTextBytes;
  PostgresConnection::Result rows =
      connection_->Query(WithSchema(RowsQuery, schema_->Quoted()), {name_, std::to_string(limit)},
                         /*binary=*/true);
  if (!rows)
    return FailQuery();
  if (rows.Columns() != 7)
    return Fail(connection_->Describe() + ": the server answered with " +
                std::to_string(rows.Columns()) + " columns where 7 were asked for");
  const std::string where = connection_->Describe() + ", repository " + name_;
  damaged_.clear();
  for (int row = 0; row < rows.Rows(); ++row) {
    auto leftOut = [&](const std::string& key, const std::string& why) {
      if (damaged_.empty())
        damageTold_ = "the preferences on " + where + " hold " + why +
                      (key.empty() ? " in a key" : " under the key " + key);
      damaged_.push_back(rows.Value(row, 6));
    };
    if (rows.IsNull(row, 3)) {
      leftOut(std::string(), "more than the limit of " + std::to_string(limit) + " bytes");
      continue;
    }
    const std::string key = rows.Value(row, 3);
    if (!zeq_utf::IsValidUtf8(key.data(), key.size())) {
      leftOut(std::string(), "text that is not UTF-8");
      continue;
    }
    const bool isText = !rows.IsNull(row, 1);
    if (isText == !rows.IsNull(row, 2)) {
      leftOut(key, "a value that is neither a text nor integers");
      continue;
    }
    const int column = isText ? 4 : 5;
    if (rows.IsNull(row, column)) {
      leftOut(key, "a value of " + rows.Value(row, isText ? 1 : 2) +
                       " bytes, more than the limit of " + std::to_string(limit));
      continue;
    }
    const std::string bytes = rows.Value(row, column);
    if (!zeq_utf::IsValidUtf8(bytes.data(), bytes.size())) {
      leftOut(key, "text that is not UTF-8");
      continue;
    }
    if (!isText) {
      std::vector<int> numbers;
      if (!StoredIntegers::Parse(bytes, numbers)) {
        leftOut(key, "integers that do not read");
        continue;
      }
      values[key] = ZEQPreferenceValue::OfIntegers(std::move(numbers));
      continue;
    }
    // A text equal to the one held is shared, not taken again.
    auto known = previous.find(key);
    if (known != previous.end() && known->second.kind == ZEQPreferenceValue::Text &&
        zeq_utf::EqualsUtf8(known->second.text.View(), bytes.data(), bytes.size()))
      values[key] = known->second;
    else
      values[key] =
          ZEQPreferenceValue::OfText(ZEQUnicodeString::FromUtf8(bytes.data(), bytes.size()));
  }
  return true;
}

bool PostgresPreferenceStorage::WriteRows(const ZEQPreferenceValues& values,
                                          const std::set<std::string>& changed) {
  if (changed.empty())
    return true;
  // Every changed key in one statement, and the notification with it: a
  // save's cost does not grow by a round trip per key. The notification is
  // sent at the commit, and only with it.
  const std::string upsert =
      "WITH written AS (INSERT INTO " + schema_->Quoted() +
      ".preference (repository, key, text, integers)"
      " SELECT $1, u.key, u.text, u.integers FROM"
      " ROWS FROM (pg_catalog.unnest($2::text[]), pg_catalog.unnest($3::text[]),"
      " pg_catalog.unnest($4::text[])) AS u(key, text, integers)"
      " ON CONFLICT (repository, key) DO UPDATE SET text = excluded.text,"
      " integers = excluded.integers RETURNING 1)"
      " SELECT pg_catalog.pg_notify($5, $1), (SELECT pg_catalog.count(*) FROM written),"
      // The wait bound is for another's hold of the row, had by now. A commit
      // that notifies queues behind every notifying commit on the server, of
      // any database: it is bounded by the statement timeout alone.
      " pg_catalog.set_config('lock_timeout', '0', true)";
  std::string keys = "{", texts = "{", integerTexts = "{";
  for (const std::string& key : changed) {
    auto found = values.find(key);
    if (found == values.end())
      continue;
    // Parameters are sent as texts, which end at a NUL.
    if (key.find('\0') != std::string::npos)
      return Fail(connection_->Describe() +
                  ": a key holds a NUL character, which the server cannot keep");
    const ZEQPreferenceValue& value = found->second;
    const bool isText = value.kind == ZEQPreferenceValue::Text;
    std::optional<std::string> text, integers;
    if (isText) {
      text = zeq_utf::EncodeUtf8(value.text.View());
      // The server's texts end at a NUL: it would cut the value short.
      if (text->find('\0') != std::string::npos)
        return Fail(connection_->Describe() + ": the text under the key " + key +
                    " holds a NUL character, which the server cannot keep");
    } else
      integers = StoredIntegers::Text(value.integers);
    const bool first = keys.size() == 1;
    AppendElement(keys, key, first);
    AppendElement(texts, text, first);
    AppendElement(integerTexts, integers, first);
  }
  keys += '}';
  texts += '}';
  integerTexts += '}';
  if (!connection_->Query(upsert, {name_, keys, texts, integerTexts, schema_->Name()}))
    return FailQuery();
  return true;
}
