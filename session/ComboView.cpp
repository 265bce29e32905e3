// SPDX-License-Identifier: Apache-2.0
#include "ComboView.h"

#include "ZEQAfrComboWrapper.h"
#include "ZEQApplicationFrame.h"
#include "ZEQString.h"

#include <atomic>
#include <cstddef>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
/// Placing a long history builds and drops much (the lists it is split
/// into), and what went lies in holes the allocator keeps. It is given back
/// the first time the lines reach a new high of many, before they are
/// copied, so that the copy does not stand on top of them; a history placed
/// again at a size it had costs nothing more.
void GiveBackWhatALongPlacingFreed(std::size_t lines) {
#ifdef __GLIBC__
  constexpr std::size_t Many = 65536;
  static std::atomic<std::size_t> trimmedFor{0};
  std::size_t before = trimmedFor.load(std::memory_order_relaxed);
  if (lines < Many || lines < 2 * before ||
      !trimmedFor.compare_exchange_strong(before, lines, std::memory_order_relaxed))
    return; // few lines, no new high, or another thread gives it back
  malloc_trim(0);
#else
  (void)lines;
#endif
}
} // namespace

ComboView ComboView::Of(const char* header, bool clearLine) {
  ComboView view;
  const ZEQAfrComboWrapper* combo = ZEQApplicationFrame::Instance().FindCombo(header);
  if (!combo)
    return view;
  GiveBackWhatALongPlacingFreed(combo->GetLines().size());
  view.lines.reserve(combo->GetLines().size());
  const int summary = clearLine ? 2 : 0;
  const int count = static_cast<int>(combo->GetLines().size());
  int place = 0;
  for (const ZEQAfrComboWrapper::Line& line : combo->GetLines()) {
    Line shown{line.text, line.icon};
    shown.role = RoleAt(place, count, clearLine);
    if (shown.role == Role::History)
      shown.history = place - summary - 1;
    view.lines.push_back(std::move(shown));
    ++place;
  }
  view.selected = combo->GetSelect();
  view.dropDownWidth = combo->GetDropDownTextWidth();
  return view;
}

const std::string& ComboView::Line::IconName() const {
  // Static because the method returns a reference, and a line without an icon has no string to
  // refer to.
  static const std::string none;
  return icon ? *icon : none;
}

const std::string* ComboView::IconNamed(std::string_view name) {
  // Line equality compares icon pointers, so an icon set by hand must come from here to match the
  // frame's.
  return ZEQAfrComboWrapper::InternIconName(name);
}

std::string ComboView::Utf8(const ZEQUnicodeString& text) {
  return text.ConvertToString().Std();
}

ComboView::Role ComboView::RoleAt(int place, int count, bool clearLine) {
  const int summary = clearLine ? 2 : 0;
  if (place < 0 || place >= count || place == summary)
    return Role::Summary;
  if (place > summary)
    return Role::History;
  return place == 0 ? Role::ClearLine : Role::Separator;
}

ComboView::Role ComboView::RoleOf(int line) const {
  if (line < 0 || line >= static_cast<int>(lines.size()))
    return Role::Summary;
  return lines[static_cast<std::size_t>(line)].role;
}

int ComboView::LineOfHistory(int n) const {
  // History lines come last, in order.
  const int first = static_cast<int>(lines.size()) - HistoryCount();
  return n < 0 || first + n >= static_cast<int>(lines.size()) ? -1 : first + n;
}

int ComboView::HistoryCount() const {
  int count = 0;
  for (auto it = lines.rbegin(); it != lines.rend() && it->role == Role::History; ++it)
    ++count;
  return count;
}
