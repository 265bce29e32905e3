// SPDX-License-Identifier: Apache-2.0
#include "ZEQApplicationFrame.h"

#include "ZEQAfrComboWrapper.h"
#include "ZEQCmdAccess.h"
#include "ZEQCommandHeader.h"
#include "ZEQFrameObserver.h"
#include "ZEQFrmLayout.h"
#include "ZEQFrmWindow.h"

#include <algorithm>

// Holds the process's one frame, tying together document windows, combos, status-bar accesses and
// cloned command headers. Opening a window puts it in the layout, clones a header for its editor
// per access that names a known one, and then tells the observer. Closing runs the other way,
// releasing the copies before the observer hears of it. Copies sit in a list in opening order,
// with a map from window to list position that must change together with it.
ZEQApplicationFrame& ZEQApplicationFrame::Instance() {
  static ZEQApplicationFrame* frame = new ZEQApplicationFrame; // outlives every module
  return *frame;
}

ZEQApplicationFrame::ZEQApplicationFrame() = default;

ZEQFrmLayout* ZEQApplicationFrame::GetLayout() const {
  return layoutAvailable_ ? const_cast<ZEQFrmLayout*>(&layout_) : nullptr;
}

void ZEQApplicationFrame::SetLayoutAvailable(bool available) {
  layoutAvailable_ = available;
}

ZEQAfrComboWrapper* ZEQApplicationFrame::GetCombo(std::string_view headerIdentifier) {
  // While combos are unavailable, existing ones are withheld but kept in the map, so FindCombo
  // still reaches them and they return with their lines.
  if (headerIdentifier.empty() || !combosAvailable_)
    return nullptr;
  auto found = combos_.find(headerIdentifier);
  if (found == combos_.end()) {
    const std::string identifier(headerIdentifier);
    auto combo = std::make_unique<ZEQAfrComboWrapper>();
    // The hook captures its own string, since the caller's view may end before the combo does. It
    // reads observer_ at each change, so an observer set later is told too.
    combo->SetChangeHook([this, identifier] {
      if (observer_)
        observer_->ComboChanged(identifier);
    });
    found = combos_.emplace(identifier, std::move(combo)).first;
  }
  return found->second.get();
}

const ZEQAfrComboWrapper*
ZEQApplicationFrame::FindCombo(const std::string& headerIdentifier) const {
  auto found = combos_.find(headerIdentifier);
  return found == combos_.end() ? nullptr : found->second.get();
}

void ZEQApplicationFrame::SetCombosAvailable(bool available) {
  combosAvailable_ = available;
}

void ZEQApplicationFrame::AddStatusBarAccess(ZEQCmdAccess* access) {
  if (access)
    accesses_.push_back(access);
}

ZEQFrmWindow* ZEQApplicationFrame::OpenWindow(const std::string& name, ZEQFrmEditor* editor) {
  if (FindWindow(name))
    return nullptr;
  auto* window = new ZEQFrmWindow(name, editor);
  if (!window)
    return nullptr;
  layout_.AddWindow(window);
  window->Release(); // the layout holds it now
  layout_.MakeCurrent(window);
  copies_.push_back({window, {}});
  // List iterators survive the insertion and removal of other entries, so this one stays valid
  // until DestroyCopies erases it.
  copiesOf_[window] = std::prev(copies_.end());
  for (ZEQCmdAccess* access : accesses_) {
    ZEQCommandHeader* header = ZEQCommandHeader::Find(access->GetCommand());
    if (!header)
      continue;
    // The copy constructor takes its editor from the open scope, so the scope must exist before
    // Clone runs.
    ZEQCommandHeader::CopyScope scope(editor);
    ZEQCommandHeader* copy = header->Clone();
    if (copy)
      copies_.back().second.push_back(copy);
  }
  layout_.Announce(window);
  if (observer_)
    observer_->WindowOpened(*window);
  return window;
}

ZEQFrmWindow* ZEQApplicationFrame::FindWindow(const std::string& name) const {
  return layout_.FindWindow(name);
}

bool ZEQApplicationFrame::ActivateWindow(ZEQFrmWindow* window) {
  if (!layout_.Activate(window))
    return false;
  if (observer_)
    observer_->WindowActivated(*window);
  return true;
}

bool ZEQApplicationFrame::CloseWindow(ZEQFrmWindow* window) {
  // Read before Remove, which can make another window current; afterwards the comparison would no
  // longer tell.
  const bool wasCurrent = layout_.GetCurrentWindow() == window;
  const bool closed = layout_.Remove(window, [this](ZEQFrmWindow* w) {
    DestroyCopies(w);
    if (observer_)
      observer_->WindowClosing(*w);
  });
  if (closed && wasCurrent && observer_ && layout_.GetCurrentWindow())
    observer_->WindowActivated(*layout_.GetCurrentWindow());
  return closed;
}

std::vector<ZEQCommandHeader*> ZEQApplicationFrame::GetCopies(ZEQFrmWindow* window) const {
  auto found = copiesOf_.find(window);
  return found == copiesOf_.end() ? std::vector<ZEQCommandHeader*>() : found->second->second;
}

void ZEQApplicationFrame::DestroyCopies(ZEQFrmWindow* window) {
  auto found = copiesOf_.find(window);
  if (found == copiesOf_.end())
    return;
  // Both indexes forget the window before any copy is released, so a destructor that asks for this
  // window's copies gets none. Release then goes from newest to oldest.
  std::vector<ZEQCommandHeader*> copies;
  copies.swap(found->second->second);
  copies_.erase(found->second);
  copiesOf_.erase(found);
  for (auto it = copies.rbegin(); it != copies.rend(); ++it)
    (*it)->Release();
}

void ZEQApplicationFrame::Shutdown() {
  // DestroyCopies erases the last entry on each pass, which is what ends the loop.
  while (!copies_.empty())
    DestroyCopies(copies_.back().first);
  ZEQCommandHeader::DestroyOwnedHeaders();
  std::vector<ZEQCmdAccess*> accesses;
  accesses.swap(accesses_);
  for (ZEQCmdAccess* access : accesses)
    access->Release();
  if (observer_) {
    const std::vector<ZEQFrmWindow*> windows = layout_.GetWindows();
    for (ZEQFrmWindow* window : windows)
      observer_->WindowClosing(*window);
  }
  layout_.RemoveAll();
}

void ZEQApplicationFrame::Reset() {
  Shutdown();
  // The map owns the combos, so pointers obtained from GetCombo or FindCombo end here.
  combos_.clear();
  layoutAvailable_ = true;
  combosAvailable_ = true;
}
