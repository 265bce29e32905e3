// SPDX-License-Identifier: Apache-2.0
#include "PostgresSchema.h"

#include "PostgresConnection.h"
#include "PostgresSchemaSteps.h"

namespace {
// The name the SQL of the steps gives the role's schema: a prefix and the
// role's name, or the MD5 of that name where the whole would pass the
// server's 63 bytes.
const char* const SchemaName =
    "SELECT CASE WHEN pg_catalog.octet_length('zeqhost_' || current_user) <= 63"
    " THEN 'zeqhost_' || current_user ELSE 'zeqhost_' || pg_catalog.md5(current_user) END,"
    " current_user, (SELECT pg_catalog.pg_encoding_to_char(encoding)"
    "  FROM pg_catalog.pg_database WHERE datname = pg_catalog.current_database())";

// Everything the schema holds that could change what a read or a write
// does, one line each, in an order of their own.
const char* const Shape =
    "WITH s AS (SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = %s)"
    " SELECT pg_catalog.string_agg(d, E'\\n' ORDER BY d) FROM ("
    " SELECT 'relation ' || c.relname || ' ' || c.relkind::text || ' (' || coalesce(("
    "  SELECT pg_catalog.string_agg(a.attname || ' ' || pg_catalog.format_type(a.atttypid,"
    "   a.atttypmod) || CASE WHEN a.attnotnull THEN ' not null' ELSE '' END, ', '"
    "   ORDER BY a.attnum) FROM pg_catalog.pg_attribute a"
    "  WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped), '') || ')'"
    "  || CASE WHEN pg_catalog.pg_get_userbyid(c.relowner) <> current_user"
    "   THEN ' owned by another role' ELSE '' END"
    "  || CASE WHEN c.relrowsecurity THEN ' row security' ELSE '' END"
    "  || CASE WHEN c.relacl IS NOT NULL AND EXISTS (SELECT FROM"
    "   pg_catalog.aclexplode(c.relacl) x WHERE x.grantee <> c.relowner)"
    "   THEN ' open to another role' ELSE '' END AS d"
    " FROM pg_catalog.pg_class c WHERE c.relnamespace = (SELECT oid FROM s)"
    " UNION ALL SELECT 'constraint ' || c.relname || ' ' || co.contype::text"
    " FROM pg_catalog.pg_constraint co JOIN pg_catalog.pg_class c ON c.oid = co.conrelid"
    " WHERE c.relnamespace = (SELECT oid FROM s)"
    " UNION ALL SELECT 'trigger ' || c.relname || ' ' || t.tgname"
    " FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid"
    " WHERE c.relnamespace = (SELECT oid FROM s) AND NOT t.tgisinternal"
    " UNION ALL SELECT 'rule ' || c.relname || ' ' || r.rulename"
    " FROM pg_catalog.pg_rewrite r JOIN pg_catalog.pg_class c ON c.oid = r.ev_class"
    " WHERE c.relnamespace = (SELECT oid FROM s)"
    " UNION ALL SELECT 'policy ' || c.relname || ' ' || p.polname"
    " FROM pg_catalog.pg_policy p JOIN pg_catalog.pg_class c ON c.oid = p.polrelid"
    " WHERE c.relnamespace = (SELECT oid FROM s)"
    " UNION ALL SELECT 'type ' || t.typname FROM pg_catalog.pg_type t"
    " WHERE t.typnamespace = (SELECT oid FROM s) AND t.typrelid = 0 AND t.typelem = 0"
    " UNION ALL SELECT 'schema open to another role' FROM pg_catalog.pg_namespace n"
    " WHERE n.oid = (SELECT oid FROM s) AND n.nspacl IS NOT NULL AND EXISTS (SELECT FROM"
    "  pg_catalog.aclexplode(n.nspacl) x WHERE x.grantee <> n.nspowner)"
    ") AS parts";

// What Shape reads from a schema the latest step made.
const char* const ExpectedShape = "constraint preference c\n"
                                  "constraint preference f\n"
                                  "constraint preference p\n"
                                  "constraint repository p\n"
                                  "relation preference r (repository text not null, key text "
                                  "not null, text text, integers text)\n"
                                  "relation preference_pkey i (repository text, key text)\n"
                                  "relation repository r (name text not null)\n"
                                  "relation repository_pkey i (name text)\n"
                                  "relation schema_version r (version integer not null)";
// The schema's name computed on the server (SchemaName's first column).
const char* const NameOnServer =
    "CASE WHEN pg_catalog.octet_length('zeqhost_' || current_user) <= 63"
    " THEN 'zeqhost_' || current_user ELSE 'zeqhost_' || pg_catalog.md5(current_user) END";

std::string WithName(const char* sql, const std::string& name) {
  std::string text = sql;
  text.replace(text.find("%s"), 2, name);
  return text;
}

// What SchemaName, the owner, the stored version and Shape tell, in one
// statement: a schema as this version makes it is then used without a
// transaction or a lock. The version is read through the catalog's own
// query function, only from a schema_version table of the role's own
// schema, so that a schema that is not there yet, or not the role's, is no
// error; an error (a table changed) leaves it to the full check.
std::string Probe() {
  return std::string("WITH n AS (SELECT ") + NameOnServer +
         " AS name), o AS (SELECT pg_catalog.pg_get_userbyid(ns.nspowner) AS owner, EXISTS ("
         "  SELECT FROM pg_catalog.pg_class c WHERE c.relnamespace = ns.oid"
         "  AND c.relname = 'schema_version' AND c.relkind = 'r') AS versioned"
         " FROM pg_catalog.pg_namespace ns, n WHERE ns.nspname = n.name)"
         " SELECT n.name, current_user, (SELECT pg_catalog.pg_encoding_to_char(encoding)"
         "  FROM pg_catalog.pg_database WHERE datname = pg_catalog.current_database()),"
         " (SELECT owner FROM o),"
         " CASE WHEN (SELECT owner = current_user AND versioned FROM o)"
         "  THEN pg_catalog.query_to_xml(pg_catalog.format("
         "   'SELECT version::text AS v FROM %I.schema_version', n.name), false, true, '') END,"
         " (" +
         WithName(Shape, "(SELECT name FROM n)") + ") FROM n";
}

// The one version a query_to_xml of one column v holds; empty unless it
// holds exactly one, in digits.
std::string VersionIn(const std::string& xml) {
  const std::string open = "<v>", close = "</v>";
  const std::size_t at = xml.find(open);
  if (at == std::string::npos || xml.find(open, at + 1) != std::string::npos)
    return std::string();
  const std::size_t end = xml.find(close, at);
  if (end == std::string::npos)
    return std::string();
  const std::string text = xml.substr(at + open.size(), end - at - open.size());
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos)
    return std::string();
  return text;
}
} // namespace

int PostgresSchema::LatestVersion() {
  return PostgresSchemaSteps[PostgresSchemaStepCount - 1].version;
}

bool PostgresSchema::Refuse(const std::string& why) {
  failure_ = connection_.Describe() + ": " + why;
  return false;
}

bool PostgresSchema::Ensure() {
  if (ready_ && generation_ == connection_.Generation() && connection_.Connected())
    return true;
  failure_.clear();
  ready_ = false;
  if (!connection_.Ensure()) {
    failure_ = connection_.Failure();
    return false;
  }
  // The channel is the schema's name, which the login's name gives: the
  // LISTEN goes in the same round trip as the check, before anything is
  // read, so that no commit after the read goes unheard.
  std::string channel;
  const std::string user = connection_.User();
  if (listen_ && !user.empty() && std::string("zeqhost_").size() + user.size() <= 63 &&
      !connection_.Listening("zeqhost_" + user))
    channel = "zeqhost_" + user;
  const std::string quotedChannel = connection_.QuoteIdentifier(channel);
  const unsigned generation = connection_.Generation();
  PostgresConnection::Result names =
      channel.empty() || quotedChannel.empty()
          ? connection_.Query(Probe())
          : connection_.Batch("LISTEN " + quotedChannel + "; " + Probe());
  const bool probed = names && names.Rows() == 1 && names.Columns() == 6;
  if (probed && generation == connection_.Generation() && !quotedChannel.empty())
    connection_.NoteListening(channel, true);
  if (!probed) {
    if (!connection_.Connected()) {
      failure_ = connection_.Failure();
      return false;
    }
    names = connection_.Query(SchemaName);
  }
  if (!names || names.Rows() != 1 || names.Columns() < 3) {
    failure_ = connection_.Failure();
    return false;
  }
  const std::string name = names.Value(0, 0);
  name_ = name;
  role_ = names.Value(0, 1);
  // The history's texts are kept as UTF-8 bytes: a database that converts
  // them to another encoding would give back other bytes.
  const std::string encoding = names.Value(0, 2);
  if (encoding != "UTF8" && encoding != "SQL_ASCII")
    return Refuse("the database keeps its texts in " + encoding + ", not in UTF8");
  quoted_ = connection_.QuoteIdentifier(name);
  if (quoted_.empty())
    return Refuse("the role's name cannot be used in a schema's name");
  if (probed && !names.IsNull(0, 3) && names.Value(0, 3) == role_ && !names.IsNull(0, 4) &&
      VersionIn(names.Value(0, 4)) == std::to_string(LatestVersion()) && !names.IsNull(0, 5) &&
      names.Value(0, 5) == ExpectedShape) {
    ready_ = true;
    generation_ = connection_.Generation();
    return true;
  }
  if (!Migrate(name)) {
    if (connection_.Connected())
      connection_.Run("ROLLBACK");
    return false;
  }
  ready_ = true;
  generation_ = connection_.Generation();
  return true;
}

bool PostgresSchema::Migrate(const std::string& name) {
  auto failed = [this]() {
    failure_ = connection_.Failure();
    return false;
  };
  // One program at a time decides and makes: a second first use waits.
  if (!connection_.Run("BEGIN") ||
      !connection_.Query("SELECT pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext($1))",
                         {name}))
    return failed();
  // From the catalog alone: a schema of another role cannot be looked into.
  PostgresConnection::Result owner = connection_.Query(
      "SELECT pg_catalog.pg_get_userbyid(n.nspowner), EXISTS (SELECT FROM pg_catalog.pg_class c"
      "  WHERE c.relnamespace = n.oid AND c.relname = 'schema_version')"
      " FROM pg_catalog.pg_namespace n WHERE n.nspname = $1",
      {name});
  if (!owner)
    return failed();
  int version = 0;
  if (owner.Rows() == 1) {
    if (owner.Value(0, 0) != role_)
      return Refuse("the schema " + name + " belongs to another role, not to " + role_);
  }
  // A schema an administrator made for the role is filled in by the steps;
  // anything else it holds the shape check refuses.
  if (owner.Rows() == 1 && owner.Value(0, 1) == "t") {
    PostgresConnection::Result stored =
        connection_.Query("SELECT version::text FROM " + quoted_ + ".schema_version");
    if (!stored)
      return failed();
    const std::string text = stored.Rows() == 1 ? stored.Value(0, 0) : std::string();
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos)
      return Refuse("the version of the schema " + name + " is unreadable");
    version = std::stoi(text);
  }
  if (version > LatestVersion())
    return Refuse("the schema " + name + " has version " + std::to_string(version) +
                  ", made by a later version of this program (this one reads " +
                  std::to_string(LatestVersion()) + ")");
  if (owner.Rows() == 0) {
    PostgresConnection::Result may = connection_.Query(
        "SELECT pg_catalog.has_database_privilege(pg_catalog.current_database(), 'CREATE')");
    if (!may)
      return failed();
    if (may.Rows() != 1 || may.Value(0, 0) != "t")
      return Refuse("the role " + role_ + " may not make its schema " + name +
                    ": it needs the CREATE right on the database, or an administrator makes " +
                    name + " for it");
  }
  for (std::size_t step = 0; step < PostgresSchemaStepCount; ++step) {
    if (PostgresSchemaSteps[step].version <= version)
      continue;
    if (!connection_.Run(PostgresSchemaSteps[step].sql)) {
      failure_ = connection_.Failure() + " (in " + PostgresSchemaSteps[step].file + ")";
      return false;
    }
  }
  if (!CheckShape())
    return false;
  return connection_.Run("COMMIT") || failed();
}

std::string PostgresSchema::ChangedText() const {
  return "the schema " + name_ +
         " was changed by someone else: it holds what this program did "
         "not make";
}

bool PostgresSchema::CheckShape() {
  const std::string& name = name_;
  PostgresConnection::Result shape = connection_.Query(WithName(Shape, "$1"), {name});
  if (!shape) {
    failure_ = connection_.Failure();
    return false;
  }
  if (shape.Rows() != 1 || shape.Columns() != 1 || shape.Value(0, 0) != ExpectedShape)
    return Refuse(ChangedText());
  return true;
}

bool PostgresSchema::ChangedSince(const std::string& state) {
  // Class 42 (no such table, column, function or right; a type that does
  // not match) is what a statement meets in a table made otherwise.
  if (state.compare(0, 2, "42") != 0 || name_.empty() || !connection_.Connected())
    return false;
  PostgresConnection::Result shape = connection_.Query(WithName(Shape, "$1"), {name_});
  if (!shape || (shape.Rows() == 1 && shape.Columns() == 1 && shape.Value(0, 0) == ExpectedShape))
    return false;
  ready_ = false;
  Refuse(ChangedText());
  return true;
}
