// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_WAITING_ENTRIES_QUESTION_H
#define ZEQ_DESKTOP_WAITING_ENTRIES_QUESTION_H

#include <QString>

class HostSession;
class QWidget;

/// What the user decides at quit while history entries wait for a store
/// another program holds, asked while the window is still open and naming
/// the entries: wait and retry, quit and keep them for the next start, or
/// go on working.
class WaitingEntriesQuestion {
public:
  enum class Answer { Retry, Keep, Cancel };

  /// True when the window may close: nothing waits, the retries wrote it,
  /// or the user chose to keep it for the next start.
  static bool MayQuit(QWidget& window, HostSession& session);
  /// Asks once about the entries `names` ("Bolt, Valve") that wait for the
  /// store `where` ("the settings folder /home/ann/.config/zeq-host").
  static Answer Ask(QWidget& window, const QString& names, const QString& where);
};

#endif
