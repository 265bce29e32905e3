-- SPDX-License-Identifier: Apache-2.0
-- Version 1 of what zeq-host keeps on a server: run by the login role whose
-- history it holds (zeq-host runs it itself on first use when the role has
-- the CREATE right on the database; an administrator may run it as that
-- role with psql -f). Running it again changes nothing.
--
-- Each role gets a schema of its own, owned by it and open to nobody else:
-- another role cannot read, change, delete or truncate anything in it, not
-- even through plain SQL, which row-level security on one shared table would
-- not give (the table's owner could still truncate it, and every role would
-- have to be trusted with the one policy). Its name is "zeqhost_" and the
-- role's name, or the MD5 of the role's name where that would exceed
-- PostgreSQL's 63 bytes, so that two long names never share one schema.
DO $zeq$
DECLARE
  schema text := CASE WHEN octet_length('zeqhost_' || current_user) <= 63
                      THEN 'zeqhost_' || current_user
                      ELSE 'zeqhost_' || pg_catalog.md5(current_user) END;
  owner name;
BEGIN
  -- Two first uses at once: the second waits for the first to finish.
  PERFORM pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext(schema));
  SELECT pg_catalog.pg_get_userbyid(nspowner) INTO owner
    FROM pg_catalog.pg_namespace WHERE nspname = schema;
  IF owner IS NULL THEN
    EXECUTE pg_catalog.format('CREATE SCHEMA %I AUTHORIZATION CURRENT_USER', schema);
  ELSIF owner <> current_user THEN
    -- Another role made it first: keeping anything there would hand it over.
    RAISE EXCEPTION 'the schema % belongs to the role %, not to %', schema, owner, current_user;
  END IF;
  EXECUTE pg_catalog.format('REVOKE ALL ON SCHEMA %I FROM PUBLIC', schema);

  EXECUTE pg_catalog.format(
    'CREATE TABLE IF NOT EXISTS %I.schema_version (version integer NOT NULL)', schema);
  -- One row per repository, locked by each save so that two saves of one
  -- history follow each other, even when neither has a row to lock yet.
  EXECUTE pg_catalog.format(
    'CREATE TABLE IF NOT EXISTS %I.repository (name text PRIMARY KEY)', schema);
  -- The values as the settings folder keeps them: a text, or integers
  -- written in decimal and separated by spaces.
  EXECUTE pg_catalog.format(
    'CREATE TABLE IF NOT EXISTS %I.preference ('
    ' repository text NOT NULL REFERENCES %I.repository (name) ON DELETE CASCADE,'
    ' key text NOT NULL,'
    ' text text,'
    ' integers text,'
    ' PRIMARY KEY (repository, key),'
    ' CHECK ((text IS NULL) <> (integers IS NULL)))', schema, schema);
  EXECUTE pg_catalog.format(
    'INSERT INTO %I.schema_version (version)'
    ' SELECT 1 WHERE NOT EXISTS (SELECT FROM %I.schema_version)', schema, schema);
END
$zeq$;
