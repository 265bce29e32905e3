// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_FRAME_RELAY_H
#define ZEQ_HOST_FRAME_RELAY_H

#include "ZEQFrameObserver.h"

class SessionObserver;

/// The frame's observer while a session runs: the frame tells of its
/// windows by object and of every combo by its header; a front end hears of
/// windows by name and of the tool's combo only.
class FrameRelay : public ZEQFrameObserver {
public:
  /// Null: nobody is told.
  SessionObserver* observer = nullptr;

  void ComboChanged(const std::string& headerIdentifier) override;
  void WindowOpened(ZEQFrmWindow& window) override;
  void WindowActivated(ZEQFrmWindow& window) override;
  void WindowClosing(ZEQFrmWindow& window) override;
};

#endif
