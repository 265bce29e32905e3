// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_TESTS_PRIVATE_SERVER_H
#define ZEQ_HOST_TESTS_PRIVATE_SERVER_H

#include <map>
#include <string>
#include <vector>

/// The private server the test fixture started (scripts/private-postgres.sh,
/// its lines in the file $ZEQ_PG_ENV), and a database of a test's own on it,
/// made empty for each test and dropped after, so that tests running at once
/// never see each other's schemas.
class PrivateServer {
public:
  /// What a program printed and how it ended.
  struct Run {
    int status = -1; ///< the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
  };

  /// Reads $ZEQ_PG_ENV; Error() is not empty when it cannot.
  PrivateServer();
  const std::string& Error() const { return error_; }

  const std::string& Port() const { return env_.at("PGPORT"); }
  const std::string& PassFile() const { return env_.at("PGPASSFILE"); }
  const std::string& Admin() const { return env_.at("ZEQ_PG_ADMIN"); }
  const std::string& EnvFile() const { return path_; }
  /// The login roles the script made, at least two.
  const std::vector<std::string>& Roles() const { return roles_; }

  /// A connection string for `role` to `database`, the password found in
  /// the password file.
  std::string Conninfo(const std::string& role, const std::string& database) const;

  /// Drops and makes `database` (named as SQL names are), giving the roles
  /// CONNECT and CREATE on it; false with Error() set when that failed.
  /// `encoding` may be "SQL_ASCII", to plant bytes a UTF-8 one refuses.
  bool MakeDatabase(const std::string& database, const std::string& encoding = "UTF8");
  bool DropDatabase(const std::string& database);

  /// Runs psql as `role` on `database` with `sql` on its standard input,
  /// stopping at the first error.
  Run Psql(const std::string& role, const std::string& database, const std::string& sql) const;
  /// Runs `argv` with `input` on its standard input, waiting for its end.
  static Run Spawn(const std::vector<std::string>& argv, const std::string& input = {});

  /// The passwords the password file holds, by role.
  std::map<std::string, std::string> Passwords() const;

private:
  std::string path_;
  std::map<std::string, std::string> env_;
  std::vector<std::string> roles_;
  std::string error_;
};

#endif
