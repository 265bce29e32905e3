// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_PREFERENCE_WATCHER_H
#define ZEQ_HOST_PREFERENCE_WATCHER_H

#include "ChangeFeed.h"
#include "Warn.h"

#include <sys/types.h>

#include <chrono>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

/// Notices that another process committed to a preference database file.
///
/// The folder holding the file is watched with inotify, and each batch of
/// notifications is confirmed by SQLite's `PRAGMA data_version` on a
/// connection of the watcher's own, so that a read or a write that changed
/// nothing does not count. The storage tells the watcher of this process's
/// own loads and saves while it still holds the write lock (Settle), so
/// those never count either, and a change is reported once. A look that finds
/// a writer holding the hosts' lock waits for the writer's last notification,
/// given once it lets go, and looks again. While the folder is missing, the
/// nearest folder above it is watched for its making. Without inotify, or
/// where nothing can be watched, the file is looked at about once a second.
/// A folder of another user's, which the store refuses, is not watched.
/// Nothing runs between two looks: an idle process stays idle. The touch of
/// the lock file a host makes once it lets go is the feed's let-go notice.
class PreferenceWatcher : public ChangeFeed {
public:
  enum class Mode { Notify, Poll };

  /// How long a wait lasts between two looks when there is no notification.
  static constexpr int PollMilliseconds = 1000;

  /// At most LooksAtOnce looks that find nothing new in each round of this
  /// many milliseconds, however many notifications come: a flood of them
  /// (files made and removed in the folder, the lock file touched in a loop)
  /// costs a bounded share of a core, while each change is looked at at once.
  static constexpr int LookEveryMilliseconds = 10;
  static constexpr int LooksAtOnce = 4;

  /// Watches `file` (FOLDER/NAME). Nothing is opened before the first call
  /// of Descriptor, WaitMilliseconds, Check or Wait. `warn` is told, once,
  /// when the folder cannot be watched and is looked at in turns instead.
  explicit PreferenceWatcher(std::string file, Mode mode = Mode::Notify, Warn warn = {});
  ~PreferenceWatcher() override;
  PreferenceWatcher(const PreferenceWatcher&) = delete;
  PreferenceWatcher& operator=(const PreferenceWatcher&) = delete;

  /// The descriptor that becomes readable when the folder changed; -1 when
  /// there is none (poll mode).
  int Descriptor() override;
  /// How long a waiter may wait on Descriptor before calling Check: -1 for
  /// as long as it likes, else milliseconds.
  int WaitMilliseconds() override;
  /// Reads the notifications that came; true once for each state of the file
  /// that another process made (committed to, replaced, removed).
  bool Check() override;
  /// Waits at most `milliseconds` (-1: without limit) for a change, then
  /// checks; true as Check.
  bool Wait(int milliseconds) override;
  bool TakeLetGo() override;
  /// The file as it is now is this process's own doing: called by the
  /// storage after its load or save, while it holds the lock that writers
  /// take.
  void Settle();
  /// Polled: by choice, or while neither the folder nor, when it is
  /// missing, a folder above it for its making is watched.
  bool Polling() const { return mode_ == Mode::Poll || (watch_ < 0 && aboveWatch_ < 0); }
  /// Whether a file system of this statfs type is one where other machines'
  /// writes are not notified here, so that the folder is polled.
  static bool IsNetworkFileSystem(unsigned long type);

private:
  /// What identifies one committed state of the file.
  struct State {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    long long version = -1; // -1: unreadable
    bool operator==(const State& other) const {
      return exists == other.exists && device == other.device && inode == other.inode &&
             version == other.version;
    }
  };

  void Start();
  /// Watches the folder, or the nearest folder above it while it is
  /// missing; none while it is refused (another user's).
  void AddWatch();
  void WatchAbove();
  void ForgetAbove();
  /// Tells, once, that the folder is polled for `why`.
  void FallBack(const std::string& why);
  /// Reads every pending notification; true when one concerned the file.
  bool Drain();
  State Current();
  /// Looks at the file; true when it is in a state not seen before.
  bool Look();
  void CloseDatabase();

  std::string file_;
  std::string folder_;
  std::string name_;
  Mode mode_;
  bool started_ = false;
  int inotify_ = -1;
  int watch_ = -1;
  dev_t folderDevice_ = 0; // of the folder watched
  ino_t folderInode_ = 0;
  int aboveWatch_ = -1; // the folder above, while the folder is missing
  std::string awaited_; // the name made there that is looked at
  dev_t aboveDevice_ = 0;
  ino_t aboveInode_ = 0;
  bool refused_ = false; // the folder is another user's
  sqlite3* db_ = nullptr;
  sqlite3_stmt* version_ = nullptr; // PRAGMA data_version, kept prepared
  dev_t dbDevice_ = 0;
  ino_t dbInode_ = 0;
  State seen_;
  bool known_ = false;    // seen_ holds a state
  bool retry_ = false;    // the last look found the file locked
  bool settling_ = false; // the storage holds the lock: no writer to wait for
  bool letGo_ = false;    // a host let go of the lock since TakeLetGo
  Warn warn_;
  bool toldFallBack_ = false;
  bool pending_ = false;                             // notified during the pause between two looks
  std::chrono::steady_clock::time_point lastLook_{}; // the round's start
  int looks_ = 0;                                    // looks in the round
};

#endif
