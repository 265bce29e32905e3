// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_POSTGRES_CONNECTION_H
#define ZEQ_HOST_POSTGRES_CONNECTION_H

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

/// One connection to a settings server, made from a libpq connection string
/// or URI, that never keeps its caller waiting beyond a bound: the connect
/// has a short timeout, the socket TCP keepalives, and every query a
/// deadline kept here (a server stopped with SIGSTOP still acknowledges TCP,
/// so only the client can tell it is silent) as well as a statement timeout
/// on the server. A query past its deadline drops the connection; the next
/// query connects again.
///
/// Messages name the server by host, port and database, never by anything
/// else the connection string holds: a password given in it or found in a
/// password file is blanked out of every message, libpq's included.
class PostgresConnection {
public:
  struct Options {
    int connectTimeoutSeconds = 5;    ///< libpq's least is 2
    int statementMilliseconds = 5000; ///< the server's limit; the client's is a second more
    int keepaliveIdleSeconds = 10;
  };

  /// A query's result, owned; empty when the query failed.
  class Result {
  public:
    Result() = default;
    explicit Result(pg_result* result) : result_(result) {}
    Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    Result& operator=(Result&& other) noexcept;
    ~Result();
    explicit operator bool() const { return result_ != nullptr; }
    int Rows() const;
    int Columns() const;
    bool IsNull(int row, int column) const;
    /// The value's bytes as the server sent them (text format).
    std::string Value(int row, int column) const;
    std::size_t Length(int row, int column) const;
    /// The server's name for column `column`.
    std::string ColumnName(int column) const;

  private:
    pg_result* result_ = nullptr;
  };

  /// Called about every 100 ms while a connect or a statement waits for the
  /// server, with how long it waited and its bound; false gives up at once,
  /// as at the bound (the connection is dropped).
  using WaitHook = std::function<bool(int waitedMilliseconds, int mostMilliseconds)>;

  /// Parameters of a query: text values, or SQL NULL.
  using Parameters = std::vector<std::optional<std::string>>;

  /// Connects to `conninfo` (a connection string or a URI). Whether that
  /// worked is Connected(); Failure() says why not.
  explicit PostgresConnection(std::string conninfo, Options options);
  explicit PostgresConnection(std::string conninfo) : PostgresConnection(std::move(conninfo), {}) {}
  ~PostgresConnection();
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  bool Connected() const;
  void SetWaitHook(WaitHook hook) { hook_ = std::move(hook); }
  /// Connects again when the connection is not open; false with Failure()
  /// set when it cannot be.
  bool Ensure();
  /// Counts the connections made: a change means session state (LISTEN,
  /// schema checks) is to be made again.
  unsigned Generation() const { return generation_; }

  /// Runs one statement with its parameters sent apart from its text,
  /// waiting for the answer at most the statement limit and a second. An
  /// empty result, with Failure() set, when it failed; a failure of the
  /// connection itself also closes it. With `binary`, the values come in
  /// the server's binary form (a bytea's bytes as they are). A statement
  /// sent outside a transaction on a connection the server had closed is
  /// sent again, once, on a new one (it had no effect); within a
  /// transaction it fails, the transaction being lost.
  Result Query(const std::string& sql, const Parameters& parameters = {}, bool binary = false);
  /// Runs `sql` (a statement without parameters) and says whether it
  /// succeeded.
  bool Run(const std::string& sql) { return static_cast<bool>(Query(sql)); }

  /// Bounds how long a statement waits for a lock another session holds
  /// (at least a millisecond: the server reads 0 as no bound); sent only
  /// when it differs from what this connection was last given. Outside a
  /// transaction, whose end would undo it.
  bool SetLockTimeout(int milliseconds);
  /// Runs statements without parameters, separated by semicolons, in one
  /// round trip (one transaction, unless they begin their own), as Query
  /// runs one; the last one's result, empty when any failed.
  Result Batch(const std::string& sql);
  /// The login role the connection was made for; empty without one.
  std::string User() const;
  /// Whether a LISTEN on `channel` was noted on the connection as it is now
  /// (a new connection listens on nothing), so that it is not sent twice.
  bool Listening(const std::string& channel) const;
  /// Notes a LISTEN (`on`) or an UNLISTEN on `channel` that succeeded.
  void NoteListening(const std::string& channel, bool on);

  /// `name` quoted as an SQL identifier for this connection; empty when
  /// it cannot be (no connection, or text libpq refuses).
  std::string QuoteIdentifier(const std::string& name);

  /// "127.0.0.1 port 5432 database zeq": where the server is, for messages.
  const std::string& Describe() const { return description_; }
  /// Why the last connect or query failed, one line, no password in it;
  /// empty when it did not.
  const std::string& Failure() const { return failure_; }
  /// The SQLSTATE of the last failed query; empty when it is not known.
  const std::string& FailedState() const { return state_; }

  /// The socket, to be polled for notifications; -1 without a connection.
  int Socket() const;
  /// The server process serving this connection; 0 without one.
  int BackendPid() const;
  /// Reads what the server sent without blocking; false when the
  /// connection failed (it is then closed).
  bool ConsumeInput();
  /// The next notification taken in: channel, payload and the sending
  /// server process; false when none is waiting.
  bool NextNotification(std::string& channel, std::string& payload, int& senderPid);

  /// `text` with every password this connection knows blanked out, as a
  /// single line.
  std::string Scrub(std::string text) const;

private:
  void Connect();
  void Close();
  Result Perform(const std::string& sql, const Parameters& parameters, bool binary, bool simple);
  Result Send(const std::string& sql, const Parameters& parameters, bool binary, bool simple);
  /// Sends what is queued and reads until a whole result can be taken
  /// without blocking; false with Failure() set at the deadline or when the
  /// connection failed.
  bool AwaitResult(std::chrono::steady_clock::time_point deadline);
  /// Waits for `events` on the socket until `deadline`, in steps that call
  /// the hook: 1 when they came; 0 at the deadline and -1 when the hook gave
  /// up or the wait failed, with Failure() set (`bound`, in milliseconds, is
  /// the whole wait's).
  int AwaitSocket(short events, std::chrono::steady_clock::time_point started,
                  std::chrono::steady_clock::time_point deadline, int bound);
  /// Connects without blocking beyond the connect bound, the hook called.
  pg_conn* Start(const char* const* keywords, const char* const* values);
  void Fail(const std::string& what);
  void Remember(const std::string& secret);

  std::string conninfo_;
  Options options_;
  pg_conn* conn_ = nullptr;
  unsigned generation_ = 0;
  std::string description_;
  std::string failure_;
  std::string state_;
  bool timedOut_ = false; // the last statement sent had no answer in time
  int lockTimeout_ = -1;
  unsigned lockTimeoutGeneration_ = 0; // of the connection lockTimeout_ was set on
  std::vector<std::string> secrets_;
  std::set<std::string> listening_; // on this connection
  WaitHook hook_;
};

#endif
