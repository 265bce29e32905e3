// SPDX-License-Identifier: Apache-2.0
#include "FrameRelay.h"

#include "SessionObserver.h"
#include "ToolIdentifiers.h"
#include "ZEQFrmWindow.h"

// Passes the frame's events on to the session's observer, with windows turned into their names.
// Nothing is passed on while observer is null, nor for a combo whose header is not the tool's.
void FrameRelay::ComboChanged(const std::string& headerIdentifier) {
  if (observer && headerIdentifier == ToolIdentifiers::ComboHeader)
    observer->ComboChanged();
}

void FrameRelay::WindowOpened(ZEQFrmWindow& window) {
  if (observer)
    observer->WindowOpened(window.GetName());
}

void FrameRelay::WindowActivated(ZEQFrmWindow& window) {
  if (observer)
    observer->WindowActivated(window.GetName());
}

void FrameRelay::WindowClosing(ZEQFrmWindow& window) {
  if (observer)
    observer->WindowClosing(window.GetName());
}
