// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_DESKTOP_STORE_WAIT_INDICATOR_H
#define ZEQ_DESKTOP_STORE_WAIT_INDICATOR_H

#include "StoreWaitProgress.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QDialog;
class QLabel;
class QProgressBar;
class QTimer;
class QWidget;

/// Keeps the window alive while a preference store waits for another
/// program's lock: between the wait's steps the event loop runs, and after a
/// moment a window-modal dialog says which file is waited for, how long it
/// has been waited for against the limit, and lets the user cancel the wait.
/// While those events are handled a session operation is still under way,
/// so nothing may start another one: user input is held back until the
/// dialog blocks the window, and what would call into the session from the
/// loop (timers, notifications) asks Waiting() and hands its work to
/// AfterWait(). One per process at a time: it is the wait hook while it lives.
class StoreWaitIndicator : public QObject {
  Q_OBJECT
public:
  /// Shown centred on `window` once a wait has lasted `showAfterMilliseconds`.
  explicit StoreWaitIndicator(QWidget& window, int showAfterMilliseconds = 300);
  ~StoreWaitIndicator() override;

  /// True while the event loop runs from inside a wait.
  static bool Waiting();
  /// Runs `work` now, or, while Waiting(), once the wait is over (unless
  /// `context` is gone by then).
  static void AfterWait(QObject* context, std::function<void()> work);

  /// The dialog, once a wait has shown it.
  QDialog* Dialog() const { return dialog_; }

signals:
  /// The dialog came up for a wait.
  void Shown();
  /// A wait is over, and the work held back during it has been done.
  void Ended();

private:
  /// One step of a wait; false cancels it.
  bool Step(const StoreWaitProgress& progress);
  void Show(const StoreWaitProgress& progress);
  void Update(const StoreWaitProgress& progress);
  void End();

  /// Marks the event handling done from inside a wait, for its lifetime.
  class Scope {
  public:
    Scope() { ++Depth(); }
    ~Scope() { --Depth(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };
  static int& Depth();

  struct Deferred {
    QPointer<QObject> context;
    std::function<void()> work;
  };

  QWidget& window_;
  const int showAfter_;
  QDialog* dialog_ = nullptr;
  QLabel* text_ = nullptr;
  QLabel* time_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QTimer* over_;           // fires once the loop runs outside the wait
  bool cancelled_ = false; // the user cancelled the wait under way
  std::vector<Deferred> deferred_;
};

#endif
