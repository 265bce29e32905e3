// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_HISTORY_FOLLOWER_H
#define ZEQ_DESKTOP_HISTORY_FOLLOWER_H

#include <QObject>

class HostSession;
class QComboBox;
class QSocketNotifier;
class QTimer;

/// Takes in, while the desktop's event loop runs, what other programs
/// sharing the settings folder record in the history: it waits on the
/// history watcher's notifications (or its polls) in the loop, so an idle
/// window does nothing until a change comes. While the combo's drop-down is
/// open the change is kept, and taken in when it closes, so that the list is
/// not rebuilt under the user's pointer.
class HistoryFollower : public QObject {
  Q_OBJECT
public:
  HistoryFollower(HostSession& session, QComboBox& combo, QObject* parent = nullptr);

  /// Starts following once the session's repository is made (after the tool
  /// is started); nothing when the preferences are kept in memory.
  void Follow();
  /// Takes in what came, unless the drop-down is open; true when the combo
  /// was refreshed with it.
  bool Look();

signals:
  /// The combo was refreshed with another program's history.
  void TookIn();
  /// A look ended: the store's state (StoreState) may have changed.
  void Looked();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  /// Times the next look when the watcher polls or must look again soon.
  void Schedule();
  /// Follows the session's descriptor as it is now: a server's socket
  /// changes when the connection is made again.
  void Watch();

  HostSession& session_;
  QComboBox& combo_;
  QSocketNotifier* notifier_ = nullptr;
  bool following_ = false;
  QTimer* timer_;
};

#endif
