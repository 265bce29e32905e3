// SPDX-License-Identifier: Apache-2.0
#include "StoredHistory.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace {
// Reads five slash-separated values from a SQLite store with one query, then cuts each into views
// over the text kept in texts_. A key's position in Keys is its index in both texts_ and lists_,
// so this order and the indices used by the accessors must agree. Splitting waits until the last
// row is in, because assigning to a text again would leave its views dangling.
const char* const Keys[] = {"MRUName", "MRUNameTYPE", "MRUNameUUID", "MRUNameContextName",
                            "MRUNameContextUUID"};

// Gives one entry more than there are slashes, empty ones included: "a//b" gives "a", "" and "b".
// Empty text gives no entry at all.
void Split(std::string_view text, std::vector<std::string_view>& list) {
  list.clear();
  if (text.empty())
    return;
  for (std::size_t at = 0;;) {
    const std::size_t slash = text.find('/', at);
    list.push_back(text.substr(at, slash == std::string_view::npos ? slash : slash - at));
    if (slash == std::string_view::npos)
      return;
    at = slash + 1;
  }
}
} // namespace

bool StoredHistory::Read(const std::string& path, std::string& why) {
  sqlite3* db = nullptr;
  sqlite3_stmt* rows = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db,
                            "SELECT key, text FROM preference WHERE key IN ('MRUName', "
                            "'MRUNameTYPE', 'MRUNameUUID', 'MRUNameContextName', "
                            "'MRUNameContextUUID')",
                            -1, &rows, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(rows)) == SQLITE_ROW) {
    const char* key = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
    const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(rows, 1));
    // SQLite's pointers last only until the next step, so the text is copied here.
    for (int k = 0; k < 5; ++k)
      if (key && std::strcmp(key, Keys[k]) == 0)
        texts_[k].assign(text ? text : "", bytes);
    rc = SQLITE_OK;
  }
  const bool done = rc == SQLITE_DONE;
  // The message belongs to the connection, so it is taken before the close.
  if (!done)
    why = path + ": " + sqlite3_errmsg(db);
  sqlite3_finalize(rows);
  sqlite3_close(db);
  for (int k = 0; done && k < 5; ++k)
    Split(texts_[k], lists_[k]);
  return done;
}

std::size_t StoredHistory::Entries() const {
  std::size_t entries = lists_[0].size();
  for (const auto& list : lists_)
    entries = std::min(entries, list.size());
  return entries;
}
