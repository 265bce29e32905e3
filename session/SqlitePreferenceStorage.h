#ifndef ZEQ_HOST_SQLITE_PREFERENCE_STORAGE_H
#define ZEQ_HOST_SQLITE_PREFERENCE_STORAGE_H

#include "ZEQPreferenceStorage.h"

#include <functional>
#include <memory>
#include <string>

/// Keeps one preference repository in an SQLite database file,
/// FOLDER/NAME.sqlite3, with one row per key.
///
/// Load reads every row. A file that is not a database, is damaged, or does
/// not hold preferences is renamed aside (NAME.sqlite3.damaged, then
/// .damaged-2 and so on; never deleted) with one warning, and the repository
/// starts empty. Save writes only the keys it is given, in one transaction,
/// so that hosts sharing the folder keep each other's other keys; a failed
/// save warns once (until a save succeeds again) and leaves the retry to the
/// repository, which keeps the keys as changed.
class SqlitePreferenceStorage : public ZEQPreferenceStorage {
public:
  /// Receives one line of warning, without line end.
  using Warn = std::function<void(const std::string&)>;

  /// The storage of repository `name` under `folder`; null when `name` is not
  /// a plain file name, so that no path can be built from it.
  static std::unique_ptr<SqlitePreferenceStorage> Make(const std::string& folder,
                                                       const std::string& name, Warn warn);

  bool Load(ZEQPreferenceValues& values) override;
  bool Save(const ZEQPreferenceValues& changed) override;

  const std::string& Path() const { return path_; }

  /// True when `name` can be a file name in the folder: not empty, not "."
  /// or "..", not starting with '.', and no '/', '\\' or control character.
  static bool IsPlainFileName(const std::string& name);

private:
  SqlitePreferenceStorage(std::string folder, std::string name, Warn warn);
  void MoveAside(const std::string& why);
  void WarnSaveFailed(const std::string& why);

  std::string folder_;
  std::string name_;
  std::string path_;
  Warn warn_;
  bool saveFailureWarned_ = false;
};

#endif
