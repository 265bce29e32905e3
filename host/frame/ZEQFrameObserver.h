// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_FRAME_OBSERVER_H
#define ZEQ_FRAME_OBSERVER_H

#include <string>

class ZEQFrmWindow;

/// What a front end showing the frame is told: a combo of the status bar
/// changed, a document window opened, became current or is closing. Each
/// call comes after the frame's own work for it (the module's callbacks
/// included), on the frame's thread; a front end reads the frame again to
/// show the new state and must not close or open windows from these calls.
class ZEQFrameObserver {
public:
  virtual ~ZEQFrameObserver() = default;

  /// A line, the selected line or the drop-down width of the combo of
  /// `headerIdentifier` changed; one call per change, so a front end that
  /// repaints in bulk only notes it here.
  virtual void ComboChanged(const std::string& headerIdentifier) = 0;
  virtual void WindowOpened(ZEQFrmWindow& window) = 0;
  /// `window` is current now (its activation was announced).
  virtual void WindowActivated(ZEQFrmWindow& window) = 0;
  /// `window` is about to be destroyed; its deletion has been announced.
  virtual void WindowClosing(ZEQFrmWindow& window) = 0;
};

#endif
