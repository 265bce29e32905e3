// SPDX-License-Identifier: Apache-2.0
#include "ZEQFrmLayout.h"

#include "HostMetaObject.h"
#include "HostMonitor.h"
#include "ZEQApplicationFrame.h"
#include "ZEQFrmWindow.h"

#include <algorithm>

// Keeps the frame's windows, one reference each, with tables by identity, name and activation
// order. An activation numbers its window from a growing counter and moves it to the end of
// activations_, so the last entry is the window to fall back on when the current one goes. Remove
// drives a removal: it publishes the deletion, runs the caller's step, then calls Forget, which
// looks the window up afresh because callbacks run in between.
ZEQFrmLayout::~ZEQFrmLayout() {
  for (ZEQFrmWindow* w : windows_)
    w->Release();
}

ZEQFrmLayout* ZEQFrmLayout::GetCurrentLayout() {
  HostMonitor::Report("ZEQFrmLayout::GetCurrentLayout");
  return ZEQApplicationFrame::Instance().GetLayout();
}

ZEQFrmWindow* ZEQFrmLayout::GetCurrentWindow() const {
  HostMonitor::Report("ZEQFrmLayout::GetCurrentWindow");
  return current_;
}

bool ZEQFrmLayout::Knows(ZEQFrmWindow* window) const {
  return window && activatedAt_.count(window) != 0;
}

ZEQFrmWindow* ZEQFrmLayout::FindWindow(const std::string& name) const {
  auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second;
}

void ZEQFrmLayout::AddWindow(ZEQFrmWindow* window) {
  if (!window || Knows(window))
    return;
  windows_.push_back(window);
  // 0 stands for never activated: the window has no record in activations_ and cannot become the
  // fallback until it is activated.
  activatedAt_.emplace(window, 0);
  byName_.emplace(window->GetName(), window); // the first of a name stays found
  window->AddRef();
}

// The reference leads into activatedAt_, so setting it keeps both tables in step. With A at 1, B
// at 2 and the count at 2, activating A takes out key 1 and puts A back under 3, behind B.
void ZEQFrmLayout::Activated(ZEQFrmWindow* window, std::uint64_t& at) {
  if (at && at == activationCount_)
    return; // already the most recent
  // The window's record moves to the end: its node is reused, so that an
  // activation allocates nothing.
  auto node = at ? activations_.extract(at) : decltype(activations_)::node_type();
  at = ++activationCount_;
  if (node) {
    node.key() = at;
    activations_.insert(activations_.end(), std::move(node));
  } else {
    activations_.emplace_hint(activations_.end(), at, window);
  }
}

bool ZEQFrmLayout::Activate(ZEQFrmWindow* window) {
  if (!MakeCurrent(window))
    return false;
  // The window is already current here, so the first subscriber called finds it through
  // GetCurrentWindow.
  Announce(window);
  return true;
}

bool ZEQFrmLayout::MakeCurrent(ZEQFrmWindow* window) {
  auto known = window ? activatedAt_.find(window) : activatedAt_.end();
  if (known == activatedAt_.end())
    return false;
  current_ = window;
  Activated(window, known->second);
  return true;
}

void ZEQFrmLayout::Announce(ZEQFrmWindow* window) {
  Publish(ZEQFrmWindow::WINDOW_ACTIVATED(), window, nullptr);
}

void ZEQFrmLayout::RemoveAll() {
  std::vector<ZEQFrmWindow*> windows;
  // The tables are emptied before the first Release, so that code run by a window's destruction
  // finds no pointer to it here.
  windows.swap(windows_);
  activatedAt_.clear();
  activations_.clear();
  byName_.clear();
  current_ = nullptr;
  for (ZEQFrmWindow* w : windows)
    w->Release();
}

void ZEQFrmLayout::PublishDeleted(ZEQFrmWindow* window) {
  Publish(ZEQFrmWindow::WINDOW_DELETED(), window, nullptr);
}

void ZEQFrmLayout::Forget(ZEQFrmWindow* window) {
  // A callback may have removed every window (RemoveAll) in the meantime,
  // and with it the layout's reference.
  auto at = activatedAt_.find(window);
  if (at == activatedAt_.end())
    return;
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  if (at->second)
    activations_.erase(at->second);
  activatedAt_.erase(at);
  auto named = byName_.find(window->GetName());
  if (named != byName_.end() && named->second == window) {
    byName_.erase(named);
    for (ZEQFrmWindow* w : windows_) // another of the same name, added later
      if (w->GetName() == window->GetName()) {
        byName_.emplace(w->GetName(), w);
        break;
      }
  }
  bool wasCurrent = current_ == window;
  // This may destroy the window, so it comes after the name lookups and the comparison with
  // current_.
  window->Release();
  if (!wasCurrent)
    return;
  // Cleared first, so that no pointer to the removed window stays behind when no remaining window
  // was ever activated.
  current_ = nullptr;
  if (!activations_.empty())
    Activate(activations_.rbegin()->second);
}

ZEQMetaClass* ZEQFrmLayout::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  return HostMetaObject(cache, "ZEQFrmLayout", TypeOfClassImplementation,
                        &ZEQBaseUnknown::MetaObject, sizeof(ZEQFrmLayout));
}
