// SPDX-License-Identifier: Apache-2.0
#include "PostgresConnection.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <poll.h>

namespace {
// Idle in a transaction this long, a session is ended by the server, so
// that a client that stopped mid-save does not hold the history's lock.
constexpr int IdleInTransactionMilliseconds = 60000;

/// Frees what PQconninfoParse made, whatever happens.
struct ConninfoOptions {
  PQconninfoOption* options = nullptr;
  // PQconninfoFree accepts null, so a failed parse needs no test here.
  ~ConninfoOptions() { PQconninfoFree(options); }
};

// Takes the place of libpq's default processor, which prints the server's notices to stderr.
void IgnoreNotice(void*, const char*) {}

/// `text` on one line: line ends and tabs become single spaces, and none
/// trails.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
    if (blank) {
      // A blank is added only after a non-blank character, which drops leading blanks and joins
      // runs: " a\t\n b " becomes "a b" once the last one is trimmed below.
      if (!line.empty() && line.back() != ' ')
        line += ' ';
      continue;
    }
    // The cast keeps bytes from 0x80 up, such as UTF-8 sequences, from comparing as negative and
    // turning into question marks.
    line += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  }
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  return line;
}
} // namespace

PostgresConnection::Result& PostgresConnection::Result::operator=(Result&& other) noexcept {
  if (this != &other) {
    // The result held so far is freed before the other's is taken, and the other is left null, so
    // that each PGresult is cleared once. PQclear accepts null.
    PQclear(result_);
    result_ = other.result_;
    other.result_ = nullptr;
  }
  return *this;
}

PostgresConnection::Result::~Result() {
  PQclear(result_);
}

int PostgresConnection::Result::Rows() const {
  // An empty Result, as a failed statement returns, counts as having no rows, so a loop over the
  // rows needs no test of its own.
  return result_ ? PQntuples(result_) : 0;
}

int PostgresConnection::Result::Columns() const {
  return result_ ? PQnfields(result_) : 0;
}

bool PostgresConnection::Result::IsNull(int row, int column) const {
  return PQgetisnull(result_, row, column) != 0;
}

std::string PostgresConnection::Result::Value(int row, int column) const {
  // The length is passed along because a binary value may hold zero bytes. An SQL NULL reads as an
  // empty string here; IsNull tells the two apart.
  return std::string(PQgetvalue(result_, row, column), Length(row, column));
}

std::size_t PostgresConnection::Result::Length(int row, int column) const {
  return static_cast<std::size_t>(PQgetlength(result_, row, column));
}

std::string PostgresConnection::Result::ColumnName(int column) const {
  const char* name = PQfname(result_, column);
  return name ? name : "";
}

PostgresConnection::PostgresConnection(std::string conninfo, Options options)
    : conninfo_(std::move(conninfo)), options_(options) {
  // A failed connect does not throw: the object stays usable, Connected() is false, and the next
  // Ensure tries again.
  Connect();
}

PostgresConnection::~PostgresConnection() {
  Close();
}

bool PostgresConnection::Connected() const {
  // Reads the state libpq last saw, without asking the server, so a session that ended while idle
  // may still count as connected until the next read or statement.
  return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

bool PostgresConnection::Ensure() {
  if (Connected())
    return true;
  // A connection that went bad is still allocated; it is freed first because Connect overwrites
  // conn_ and Start expects it to be null.
  Close();
  Connect();
  return Connected();
}

void PostgresConnection::Close() {
  PQfinish(conn_);
  // Null marks the closed state that the other methods test. The generation stays as it is: it
  // moves on only with the next successful login.
  conn_ = nullptr;
}

void PostgresConnection::Fail(const std::string& what) {
  failure_ = Scrub(description_ + ": " + what);
}

void PostgresConnection::Connect() {
  failure_.clear();
  state_.clear();
  char* error = nullptr;
  ConninfoOptions parsed{PQconninfoParse(conninfo_.c_str(), &error)};
  if (!parsed.options) {
    // libpq's reason may quote the string, password and all.
    PQfreemem(error);
    description_ = "the settings server";
    failure_ = "the settings server's connection string cannot be read";
    return;
  }
  // PQconninfoParse fills in no defaults, so only what the string itself gives has a value.
  // "host=db1 dbname=prefs" is described as "db1 port 5432 database prefs", which names the server
  // in failures until libpq can tell what it reached.
  std::string host = "localhost", port = "5432", database, given;
  for (PQconninfoOption* option = parsed.options; option->keyword; ++option) {
    if (!option->val)
      continue;
    const std::string keyword = option->keyword;
    if (keyword == "password" && *option->val)
      Remember(option->val);
    else if (keyword == "host" || keyword == "hostaddr")
      host = option->val;
    else if (keyword == "port")
      port = option->val;
    else if (keyword == "dbname")
      database = option->val;
    else if (keyword == "options")
      given = option->val;
  }
  description_ = host + " port " + port + (database.empty() ? "" : " database " + database);

  // What comes after the connection string overrides it: the bounds hold
  // whatever the string says.
  const std::string connectTimeout = std::to_string(options_.connectTimeoutSeconds);
  const std::string idle = std::to_string(options_.keepaliveIdleSeconds);
  // In milliseconds, like the deadline in Send and equal to it: with a statement limit of 5000,
  // unacknowledged data is given up after 6000.
  const std::string userTimeout = std::to_string(options_.statementMilliseconds + 1000);
  // The session's settings go with the login, not in a round trip after
  // it. Names are always qualified, so that nothing another role puts in a
  // schema of the search path can stand in for a function or an operator
  // (the catalog is searched first whatever the path says).
  const std::string settings =
      (given.empty() ? std::string() : given + " ") +
      "-c statement_timeout=" + std::to_string(options_.statementMilliseconds) +
      " -c idle_in_transaction_session_timeout=" + std::to_string(IdleInTransactionMilliseconds) +
      " -c search_path=pg_catalog";
  // The two arrays run in parallel up to their null ends. Start asks libpq to expand "dbname" as a
  // whole connection string, so an entry's place before or after it matters. As "options" comes
  // after, it replaces the string's own, which is why those were copied into the front of the
  // settings; there the later -c wins over an earlier one for the same name.
  const char* const keywords[] = {"fallback_application_name",
                                  "dbname",
                                  "connect_timeout",
                                  "keepalives",
                                  "keepalives_idle",
                                  "keepalives_interval",
                                  "keepalives_count",
                                  "tcp_user_timeout",
                                  "client_encoding",
                                  "options",
                                  nullptr};
  const char* const values[] = {"zeq-host",
                                conninfo_.c_str(),
                                connectTimeout.c_str(),
                                "1",
                                idle.c_str(),
                                "5",
                                "3",
                                userTimeout.c_str(),
                                "UTF8",
                                settings.c_str(),
                                nullptr};
  conn_ = Start(keywords, values);
  // Start returns null both when it gave up waiting, with the failure already told, and when libpq
  // could not allocate. An empty failure_ singles out the second.
  if (!conn_) {
    if (failure_.empty())
      failure_ = description_ + ": out of memory";
    return;
  }
  PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
  // The connection names what it reached, defaults and environment included.
  const char* reachedHost = PQhost(conn_);
  const char* reachedPort = PQport(conn_);
  const char* reachedDatabase = PQdb(conn_);
  if (reachedHost && *reachedHost)
    description_ = std::string(reachedHost) + " port " + (reachedPort ? reachedPort : port) +
                   " database " + (reachedDatabase ? reachedDatabase : database);
  // The password may have come from a password file or the environment rather than the string. It
  // has to be remembered before the error text below goes through Fail, which blots out the known
  // ones.
  if (const char* password = PQpass(conn_); password && *password)
    Remember(password);
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string why = OneLine(PQerrorMessage(conn_));
    // The message starts by naming the server, as the description does.
    if (why.rfind("connection to server", 0) == 0) {
      // " failed: " is nine characters long, so 'connection to server at "db1", port 5432 failed:
      // timeout expired' is cut down to "timeout expired". Without that marker the message stays
      // whole.
      const std::size_t failed = why.find(" failed: ");
      if (failed != std::string::npos)
        why.erase(0, failed + 9);
    }
    Fail(why);
    Close();
    return;
  }
  // Counts successful logins only. Whatever belongs to one server session, such as its LISTENs and
  // its lock timeout, is compared against this number or forgotten here.
  ++generation_;
  listening_.clear();
}

PostgresConnection::Result PostgresConnection::Query(const std::string& sql,
                                                     const Parameters& parameters, bool binary) {
  return Perform(sql, parameters, binary, false);
}

// Goes through libpq's simple protocol, which allows several statements in one string but takes no
// parameters; Query's protocol allows just one statement.
PostgresConnection::Result PostgresConnection::Batch(const std::string& sql) {
  return Perform(sql, {}, false, true);
}

std::string PostgresConnection::User() const {
  const char* user = Connected() ? PQuser(conn_) : nullptr;
  return user ? user : "";
}

bool PostgresConnection::Listening(const std::string& channel) const {
  return Connected() && listening_.count(channel) != 0;
}

void PostgresConnection::NoteListening(const std::string& channel, bool on) {
  if (on)
    listening_.insert(channel);
  else
    listening_.erase(channel);
}

PostgresConnection::Result PostgresConnection::Perform(const std::string& sql,
                                                       const Parameters& parameters, bool binary,
                                                       bool simple) {
  state_.clear();
  if (!Ensure())
    return Result();
  // A server that ended the session while it sat idle (a restart, an
  // administrator) is only seen at the next statement. Outside a
  // transaction that statement had no effect, so it is sent again, once,
  // on a new connection; inside one, the transaction is lost, and so is
  // the statement.
  const bool idle = PQtransactionStatus(conn_) == PQTRANS_IDLE;
  const unsigned generation = generation_;
  Result result = Send(sql, parameters, binary, simple);
  // A statement that timed out may have run: it is not sent again.
  if (result || !idle || Connected() || generation != generation_ || timedOut_)
    return result;
  if (!Ensure())
    return Result();
  return Send(sql, parameters, binary, simple);
}

bool PostgresConnection::SetLockTimeout(int milliseconds) {
  // PostgreSQL takes a lock_timeout of 0 as no limit at all, so zero and negative waits become 1
  // ms.
  milliseconds = std::max(milliseconds, 1);
  // The setting lasts as long as the server session, so the round trip is skipped while both value
  // and generation match. After a reconnect the generation differs and the value is sent again.
  if (Connected() && lockTimeoutGeneration_ == generation_ && lockTimeout_ == milliseconds)
    return true;
  if (!Query("SELECT pg_catalog.set_config('lock_timeout', $1, false)",
             {std::to_string(milliseconds)}))
    return false;
  lockTimeout_ = milliseconds;
  // Taken after the query, which may itself have connected again.
  lockTimeoutGeneration_ = generation_;
  return true;
}

PostgresConnection::Result PostgresConnection::Send(const std::string& sql,
                                                    const Parameters& parameters, bool binary,
                                                    bool simple) {
  failure_.clear();
  timedOut_ = false;
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const auto& parameter : parameters) {
    // A missing parameter is sent as SQL NULL, an empty one as an empty string. The pointers lead
    // into the caller's parameters, which must outlive the send. Format 0 is text.
    values.push_back(parameter ? parameter->c_str() : nullptr);
    lengths.push_back(parameter ? static_cast<int>(parameter->size()) : 0);
    formats.push_back(0);
  }
  // Non-blocking from the first byte sent: a full socket buffer toward a
  // silent server must not block the send either.
  if (PQsetnonblocking(conn_, 1) != 0) {
    Fail(OneLine(PQerrorMessage(conn_)));
    Close();
    return Result();
  }
  const int sent =
      simple ? PQsendQuery(conn_, sql.c_str())
             : PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                 values.data(), lengths.data(), formats.data(), binary ? 1 : 0);
  if (!sent) {
    Fail(OneLine(PQerrorMessage(conn_)));
    if (PQstatus(conn_) != CONNECTION_OK)
      Close();
    return Result();
  }
  // Sent and answered within the deadline, or the connection is dropped.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(options_.statementMilliseconds + 1000);
  Result last;
  std::string error;
  for (;;) {
    if (!AwaitResult(deadline)) {
      // The answer may still be on its way; closing keeps it from being taken for the answer to a
      // later statement.
      Close();
      return Result();
    }
    // Results are read until null, even after an error, since libpq accepts no new statement
    // before that. The last result is the one returned, and the first error is the one reported.
    PGresult* result = PQgetResult(conn_);
    if (!result)
      break;
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && error.empty()) {
      const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
      const char* sqlstate = PQresultErrorField(result, PG_DIAG_SQLSTATE);
      error = OneLine(primary ? primary : PQresultErrorMessage(result));
      state_ = sqlstate ? sqlstate : "";
      // An error must have some text, as an empty one would count as success below. An empty
      // statement, for example, gives the status name PGRES_EMPTY_QUERY.
      if (error.empty())
        error = PQresStatus(status);
    }
    // Hands the PGresult over and frees the one before it; the error's fields were copied out
    // above because they point into it.
    last = Result(result);
  }
  if (!error.empty()) {
    Fail(error);
    if (PQstatus(conn_) != CONNECTION_OK)
      Close();
    return Result();
  }
  if (!last) {
    Fail(OneLine(PQerrorMessage(conn_)));
    if (PQstatus(conn_) != CONNECTION_OK)
      Close();
  }
  return last;
}

pg_conn* PostgresConnection::Start(const char* const* keywords, const char* const* values) {
  pg_conn* conn = PQconnectStartParams(keywords, values, 1);
  if (!conn || PQstatus(conn) == CONNECTION_BAD)
    return conn;
  // libpq's connect_timeout bounds each address it tries; the whole connect
  // is bounded here too, as the blocking connect would be.
  const auto started = std::chrono::steady_clock::now();
  const int bound = options_.connectTimeoutSeconds * 1000;
  const auto deadline = started + std::chrono::milliseconds(bound);
  // libpq asks that the first wait be for writing, as if PQconnectPoll had just returned that.
  PostgresPollingStatusType polled = PGRES_POLLING_WRITING;
  while (polled != PGRES_POLLING_OK && polled != PGRES_POLLING_FAILED) {
    // AwaitSocket and the hook it calls look at conn_. While lent out, the new connection is not
    // yet CONNECTION_OK, so Connected() stays false.
    std::swap(conn, conn_); // the socket to wait on is this one's
    const int ready =
        AwaitSocket(polled == PGRES_POLLING_READING ? POLLIN : POLLOUT, started, deadline, bound);
    std::swap(conn, conn_);
    if (ready <= 0) {
      // Replaces the message AwaitSocket left with one about connecting. A cancelled wait or a
      // failed poll returns -1 and keeps its own words.
      if (ready == 0)
        Fail("connection timeout expired after " + std::to_string(bound) + " ms");
      PQfinish(conn);
      return nullptr;
    }
    polled = PQconnectPoll(conn);
  }
  return conn;
}

// Returns a positive count when the socket is ready, 0 when the deadline has passed, and -1 when
// the hook cancelled or poll failed. The last two leave a failure behind.
int PostgresConnection::AwaitSocket(short events, std::chrono::steady_clock::time_point started,
                                    std::chrono::steady_clock::time_point deadline, int bound) {
  using std::chrono::milliseconds;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - now).count();
    if (left <= 0) {
      // Also set on a cancel below. It tells Perform not to send the statement again, since the
      // server may have run it.
      timedOut_ = true;
      Fail("the server did not answer within " + std::to_string(bound) + " ms");
      return 0;
    }
    const int waited =
        static_cast<int>(std::chrono::duration_cast<milliseconds>(now - started).count());
    // The hook stays silent for the first 100 ms, so short waits are not shown. Returning false
    // cancels.
    if (hook_ && waited >= 100 && !hook_(waited, bound)) {
      timedOut_ = true;
      Fail("the wait for the server was cancelled after " + std::to_string(waited) + " ms");
      return -1;
    }
    pollfd socket{PQsocket(conn_), events, 0};
    // Sleeps in slices of at most 100 ms so that the hook is asked regularly: with 250 ms left the
    // slices are 100, 100 and about 50. A signal just starts another round, with the time left
    // worked out anew.
    const int got = poll(&socket, 1, static_cast<int>(std::min<long long>(left, 100)));
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      Fail(std::string("cannot wait for the server: ") + std::strerror(errno));
      return -1;
    }
    if (got > 0)
      return got;
  }
}

bool PostgresConnection::AwaitResult(std::chrono::steady_clock::time_point deadline) {
  const auto started = std::chrono::steady_clock::now();
  const int bound = options_.statementMilliseconds + 1000;
  for (;;) {
    // PQflush gives 0 when everything is sent, 1 when some is left and -1 on failure. Only when
    // all is sent and libpq is not busy can PQgetResult return without blocking.
    const int flushed = PQflush(conn_);
    if (flushed < 0) {
      Fail(OneLine(PQerrorMessage(conn_)));
      return false;
    }
    if (flushed == 0 && !PQisBusy(conn_))
      return true;
    const int events =
        AwaitSocket(static_cast<short>(POLLIN | (flushed ? POLLOUT : 0)), started, deadline, bound);
    if (events <= 0)
      return false;
    if (!PQconsumeInput(conn_)) {
      Fail(OneLine(PQerrorMessage(conn_)));
      return false;
    }
  }
}

std::string PostgresConnection::QuoteIdentifier(const std::string& name) {
  // libpq quotes by the connection's encoding, so there is no quoting without one. Empty is also
  // returned when the name is not valid in it.
  if (!conn_)
    return std::string();
  char* quoted = PQescapeIdentifier(conn_, name.data(), name.size());
  if (!quoted)
    return std::string();
  std::string text = quoted;
  PQfreemem(quoted);
  return text;
}

int PostgresConnection::Socket() const {
  return conn_ ? PQsocket(conn_) : -1;
}

int PostgresConnection::BackendPid() const {
  return Connected() ? PQbackendPID(conn_) : 0;
}

bool PostgresConnection::ConsumeInput() {
  if (!Connected())
    return false;
  if (PQconsumeInput(conn_))
    return true;
  Fail(OneLine(PQerrorMessage(conn_)));
  // Closing makes the loss visible to Connected(), so the next Ensure logs in again.
  Close();
  return false;
}

bool PostgresConnection::NextNotification(std::string& channel, std::string& payload,
                                          int& senderPid) {
  if (!conn_)
    return false;
  // Only takes from what libpq has already read; ConsumeInput or a statement has to bring it in.
  // The three outputs are left untouched when this returns false.
  PGnotify* notification = PQnotifies(conn_);
  if (!notification)
    return false;
  channel = notification->relname ? notification->relname : "";
  payload = notification->extra ? notification->extra : "";
  senderPid = notification->be_pid;
  PQfreemem(notification);
  return true;
}

void PostgresConnection::Remember(const std::string& secret) {
  // Each Connect offers the same password again, so duplicates are dropped. Callers pass no empty
  // secret, which Scrub would find at every position.
  for (const std::string& known : secrets_)
    if (known == secret)
      return;
  secrets_.push_back(secret);
}

std::string PostgresConnection::Scrub(std::string text) const {
  for (const std::string& secret : secrets_) {
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + 5))
      text.replace(at, secret.size(), "*****");
  }
  return OneLine(text);
}
