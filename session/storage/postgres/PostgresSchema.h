// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_POSTGRES_SCHEMA_H
#define ZEQ_HOST_POSTGRES_SCHEMA_H

#include <string>

class PostgresConnection;

/// The schema of the connection's login role on the server: named after the
/// role, owned by it and open to no other role, so that the server itself
/// keeps every role out of the others' histories. Made on first use, or
/// taken to this program's version from an earlier one, by the same SQL an
/// administrator is given; refused when it belongs to another role, was made
/// by a later version, or is not what that SQL makes (another table, column
/// or type, a trigger, a rule, a policy, a right given to another role).
class PostgresSchema {
public:
  explicit PostgresSchema(PostgresConnection& connection) : connection_(connection) {}

  /// Finds the role's schema, making or migrating it when needed, on the
  /// connection as it is now; false with Failure() set when it cannot be
  /// used. Made again only after the connection is.
  bool Ensure();
  /// The schema's name, as the server has it (also the role's channel of
  /// notifications); empty before Ensure reached the server.
  const std::string& Name() const { return name_; }
  /// The name quoted for SQL.
  const std::string& Quoted() const { return quoted_; }
  /// Checks that the schema holds only what this program made; false with
  /// Failure() set when it does not. Ensure checks it once per connection.
  bool CheckShape();
  /// After a statement failed with `state` (an SQLSTATE), outside any
  /// transaction: whether the failure is one a table changed by someone
  /// else causes and the shape check now refuses, Failure() then saying so
  /// and the next Ensure checking everything again.
  bool ChangedSince(const std::string& state);
  const std::string& Failure() const { return failure_; }
  /// Ensure also listens on the role's channel, in the same round trip as
  /// its check, for a change feed on the same connection.
  void ListenToo() { listen_ = true; }

  /// The version this program makes and reads.
  static int LatestVersion();

private:
  bool Migrate(const std::string& name);
  bool Refuse(const std::string& why);
  std::string ChangedText() const;

  PostgresConnection& connection_;
  bool ready_ = false;
  bool listen_ = false;
  unsigned generation_ = 0; // of the connection Ensure succeeded on
  std::string name_;
  std::string quoted_;
  std::string role_;
  std::string failure_;
};

#endif
