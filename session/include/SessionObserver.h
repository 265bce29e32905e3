// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_SESSION_OBSERVER_H
#define ZEQ_HOST_SESSION_OBSERVER_H

#include <string>

/// What a front end that shows the session is told, after the session's own
/// work for it: the combo changed, a document window opened, became current
/// or is closing. A front end reads the session again to show the new state
/// and must not open or close windows from these calls.
class SessionObserver {
public:
  virtual ~SessionObserver() = default;

  /// One call per change of a line, the selected line or the drop-down's
  /// width: a front end that repaints in bulk only notes it here.
  virtual void ComboChanged() = 0;
  virtual void WindowOpened(const std::string& window) = 0;
  virtual void WindowActivated(const std::string& window) = 0;
  virtual void WindowClosing(const std::string& window) = 0;
};

#endif
