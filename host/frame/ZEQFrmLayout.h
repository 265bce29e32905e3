// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_FRM_LAYOUT_H
#define ZEQ_FRM_LAYOUT_H

#include "ZEQEventPublisher.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class ZEQFrmWindow;

/// The arrangement of the frame's document windows. It knows the current
/// window and the order in which windows were activated, and publishes
/// window activation and deletion with the window as sender.
class ZEQFrmLayout : public ZEQEventPublisher {
public:
  ZEQFrmLayout() = default;
  ~ZEQFrmLayout() override;

  /// The frame's current layout, or null when the frame has none.
  static ZEQFrmLayout* GetCurrentLayout();
  /// The current window, or null.
  ZEQFrmWindow* GetCurrentWindow() const;

  /// Adds `window`, holding one reference to it; it is not made current.
  void AddWindow(ZEQFrmWindow* window);
  /// Makes `window` current and publishes WINDOW_ACTIVATED for it. Unknown
  /// windows are ignored (false).
  bool Activate(ZEQFrmWindow* window);
  /// Makes `window` current without announcing it.
  bool MakeCurrent(ZEQFrmWindow* window);
  /// Publishes WINDOW_ACTIVATED for `window`.
  void Announce(ZEQFrmWindow* window);
  /// Removes every window without announcing anything.
  void RemoveAll();
  /// Publishes WINDOW_DELETED for `window`, then removes it (the reference
  /// goes back to the caller). When it was current, the most recently
  /// activated remaining window becomes current and is announced.
  /// The caller destroys what depends on the window between the two steps
  /// with `beforeRemoval`. A window already being removed is not removed
  /// again (false): a window-deleted callback may close its window.
  template <class BeforeRemoval> bool Remove(ZEQFrmWindow* window, BeforeRemoval beforeRemoval);

  const std::vector<ZEQFrmWindow*>& GetWindows() const { return windows_; }
  /// The window of that name added first among those still here, or null.
  ZEQFrmWindow* FindWindow(const std::string& name) const;

  ZEQMetaClass* GetMetaObject() const override { return MetaObject(); }
  static ZEQMetaClass* MetaObject();

private:
  bool Knows(ZEQFrmWindow* window) const;
  void PublishDeleted(ZEQFrmWindow* window);
  void Forget(ZEQFrmWindow* window);
  /// Records `window` as the most recently activated; `at` is its entry.
  void Activated(ZEQFrmWindow* window, std::uint64_t& at);

  // Windows are found by identity and by name, and the most recent
  // activation, at once: a frame may hold thousands of windows.
  std::vector<ZEQFrmWindow*> windows_; // in the order they were added
  std::unordered_map<const ZEQFrmWindow*, std::uint64_t> activatedAt_; // 0: never
  std::map<std::uint64_t, ZEQFrmWindow*> activations_;                 // least recent first
  std::unordered_map<std::string, ZEQFrmWindow*> byName_;
  std::uint64_t activationCount_ = 0;
  ZEQFrmWindow* current_ = nullptr;
  std::vector<ZEQFrmWindow*> removing_; // between the announcement and the removal
};

template <class BeforeRemoval>
bool ZEQFrmLayout::Remove(ZEQFrmWindow* window, BeforeRemoval beforeRemoval) {
  if (!Knows(window) || std::find(removing_.begin(), removing_.end(), window) != removing_.end())
    return false;
  removing_.push_back(window);
  PublishDeleted(window);
  beforeRemoval(window);
  removing_.erase(std::find(removing_.begin(), removing_.end(), window));
  Forget(window);
  return true;
}

#endif
