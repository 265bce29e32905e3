// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SQLITE_LOCK_FILE_H
#define ZEQ_HOST_SQLITE_LOCK_FILE_H

#include <cstdint>
#include <string>

/// The hosts' lock file beside a preference database, DATABASE.lock, and
/// the whole of its protocol: a host takes its lock for each load and save,
/// and once it lets go it touches the file's times, which is the notice its
/// change feed waits for (a holder that is not a host gives none). Kept open
/// between saves; opened read-write only, as a lock anyone may take is one
/// anyone may hold against the user's saves.
class SqliteLockFile {
public:
  /// The lock file of the database at `database`.
  explicit SqliteLockFile(const std::string& database);
  ~SqliteLockFile();
  SqliteLockFile(const SqliteLockFile&) = delete;
  SqliteLockFile& operator=(const SqliteLockFile&) = delete;

  /// The file, opened (and made, 0600) when it is not open; -1 with Why
  /// set when it cannot be opened for writing or is not a regular file of
  /// the user's.
  int Open();
  const std::string& Why() const { return why_; }
  bool IsOpen() const { return fd_ >= 0; }
  /// Whether the file open is the one at its path; it is closed when not.
  bool IsCurrent();
  /// Puts a new file, only the user's from the start, in the place of the
  /// one there: another user who opened the old one while the folder was
  /// open to them holds nothing that counts; with `locked` (the old file's
  /// lock held), the new file's lock is held in its place. False with Why
  /// set.
  bool Renew(bool locked);
  /// Takes the lock without waiting: 0 when taken, else errno (EWOULDBLOCK
  /// while another holds it).
  int TryLock();
  /// Lets go of the lock and gives the notice that it is free.
  void LetGo();
  /// Whether this process holds the lock now.
  bool Locked() const { return locked_; }
  const std::string& Path() const { return path_; }

  /// Whether another process holds the lock of `database` now, or is
  /// taking it; the look makes no host's try of the lock fail.
  static bool HeldByAnother(const std::string& database);
  /// Whether a notification of the folder (`mask`, about the file `name`)
  /// is the notice that a host let go of the lock of database `base`.
  static bool IsLetGoNotice(std::uint32_t mask, const std::string& name, const std::string& base);

private:
  std::string path_;
  std::string why_;
  int fd_ = -1;
  bool locked_ = false;
};

#endif
