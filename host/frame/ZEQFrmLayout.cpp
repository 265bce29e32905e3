#include "ZEQFrmLayout.h"

#include "HostMetaObject.h"
#include "HostMonitor.h"
#include "ZEQApplicationFrame.h"
#include "ZEQFrmWindow.h"

#include <algorithm>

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
  return window && std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

void ZEQFrmLayout::AddWindow(ZEQFrmWindow* window) {
  if (!window || Knows(window))
    return;
  window->AddRef();
  windows_.push_back(window);
}

bool ZEQFrmLayout::Activate(ZEQFrmWindow* window) {
  if (!MakeCurrent(window))
    return false;
  Announce(window);
  return true;
}

bool ZEQFrmLayout::MakeCurrent(ZEQFrmWindow* window) {
  if (!Knows(window))
    return false;
  current_ = window;
  activations_.erase(std::remove(activations_.begin(), activations_.end(), window),
                     activations_.end());
  activations_.push_back(window);
  return true;
}

void ZEQFrmLayout::Announce(ZEQFrmWindow* window) {
  Publish(ZEQFrmWindow::WINDOW_ACTIVATED(), window, nullptr);
}

void ZEQFrmLayout::RemoveAll() {
  std::vector<ZEQFrmWindow*> windows;
  windows.swap(windows_);
  activations_.clear();
  current_ = nullptr;
  for (ZEQFrmWindow* w : windows)
    w->Release();
}

void ZEQFrmLayout::PublishDeleted(ZEQFrmWindow* window) {
  Publish(ZEQFrmWindow::WINDOW_DELETED(), window, nullptr);
}

void ZEQFrmLayout::Forget(ZEQFrmWindow* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  activations_.erase(std::remove(activations_.begin(), activations_.end(), window),
                     activations_.end());
  bool wasCurrent = current_ == window;
  window->Release();
  if (!wasCurrent)
    return;
  current_ = nullptr;
  if (!activations_.empty())
    Activate(activations_.back());
}

ZEQMetaClass* ZEQFrmLayout::MetaObject() {
  static std::atomic<ZEQMetaClass*> cache{nullptr};
  return HostMetaObject(cache, "ZEQFrmLayout", TypeOfClassImplementation,
                        &ZEQBaseUnknown::MetaObject, sizeof(ZEQFrmLayout));
}
