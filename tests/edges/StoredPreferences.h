// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TESTS_EDGES_STORED_PREFERENCES_H
#define ZEQ_TESTS_EDGES_STORED_PREFERENCES_H

#include <map>
#include <string>

namespace zeq_edges {

/// The file name of the repository the impact tool uses.
extern const char* const RepositoryFile;

/// Runs `sql` on the database at `path`, made when missing; throws with
/// SQLite's message when it fails.
void ExecuteSql(const std::string& path, const std::string& sql);

/// Sets the value of `key` in the preference table to `bytes`, stored as a
/// text or as a blob, bypassing every check of the host.
void StoreRawText(const std::string& path, const std::string& key, const std::string& bytes,
                  bool asBlob = false);

/// Every row of the preference table: the bytes of its text, or of its
/// integers ("1 2 3"), by key. Read as the next host would read it (a
/// transaction a killed host left is rolled back first); throws when the
/// file cannot be read as a preference database.
std::map<std::string, std::string> ReadStored(const std::string& path);

} // namespace zeq_edges

#endif
