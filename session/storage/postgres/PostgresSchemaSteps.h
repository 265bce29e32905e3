// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_POSTGRES_SCHEMA_STEPS_H
#define ZEQ_HOST_POSTGRES_SCHEMA_STEPS_H

#include <cstddef>

/// One step of the server schema's versions: the SQL that takes a schema
/// from `version - 1` (none, for 1) to `version`, as installed for
/// administrators (share/zeq-host/postgresql/FILE), built in from the same
/// file.
struct PostgresSchemaStep {
  int version;
  const char* file;
  const char* sql;
};

/// The steps in order of their versions, the last one the version this
/// program makes and reads.
extern const PostgresSchemaStep PostgresSchemaSteps[];
extern const std::size_t PostgresSchemaStepCount;

#endif
