// SPDX-License-Identifier: Apache-2.0
#include "ZEQAfrComboWrapper.h"

#include "HostMonitor.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

// Holds a combo box's lines, each a text with an optional icon name, and the index of the selected
// line, -1 for none. Both SetLine forms build a Line and leave the placing to Place, whose 1 or 0
// goes through Changed. Inserting and erasing also shift the selection so that it stays on the
// same line. Icon names are interned in one table shared by all combos, so a line holds just a
// pointer.
const std::string& ZEQAfrComboWrapper::Line::IconName() const {
  static const std::string none;
  return icon ? *icon : none;
}

const std::string* ZEQAfrComboWrapper::InternIconName(std::string_view name) {
  struct Table {
    std::mutex mutex;
    /// The names handed out: a deque never moves what it holds.
    std::deque<std::string> names;
    /// Keys view into `names`.
    std::unordered_map<std::string_view, const std::string*> byName;
  };
  static Table* table = new Table; // lasting, as the names handed out are
  std::lock_guard<std::mutex> lock(table->mutex);
  auto found = table->byName.find(name);
  if (found != table->byName.end())
    return found->second;
  // Stored first so that the map's key views this lasting copy and not the caller's buffer, which
  // may go away.
  const std::string& made = table->names.emplace_back(name);
  try {
    table->byName.emplace(made, &made);
  } catch (...) {
    // Takes the name back out when the map can't grow, so that both containers list the same
    // names.
    table->names.pop_back();
    throw;
  }
  return &made;
}

// Looks through this combo's few recent names first, which spares the shared table's lock on a
// hit. A hit leaves the order as it is.
const std::string* ZEQAfrComboWrapper::IconNamed(std::string_view name) {
  for (const std::string* recent : recentIcons_) {
    // Slots fill from the front, so the first null ends the used ones.
    if (!recent)
      break;
    if (recent->size() == name.size() && std::memcmp(recent->data(), name.data(), name.size()) == 0)
      return recent;
  }
  const std::string* interned = InternIconName(name);
  // Moves every entry one slot back and drops the last. Copying from the end keeps the overlapping
  // ranges from overwriting entries not yet moved.
  std::copy_backward(recentIcons_, recentIcons_ + RecentIcons - 1, recentIcons_ + RecentIcons);
  recentIcons_[0] = interned;
  return interned;
}

int ZEQAfrComboWrapper::SetDropDownTextWidth(int width) {
  HostMonitor::Report("ZEQAfrComboWrapper::SetDropDownTextWidth",
                      [&] { return std::vector<std::string>{std::to_string(width)}; });
  dropDownWidth_ = width;
  return Changed(1);
}

int ZEQAfrComboWrapper::ClearLine() {
  HostMonitor::Report("ZEQAfrComboWrapper::ClearLine",
                      [] { return std::vector<std::string>{"all"}; });
  lines_.clear();
  selected_ = -1;
  return Changed(1);
}

int ZEQAfrComboWrapper::ClearLine(int index) {
  HostMonitor::Report("ZEQAfrComboWrapper::ClearLine",
                      [&] { return std::vector<std::string>{std::to_string(index)}; });
  if (index < 0 || index >= static_cast<int>(lines_.size()))
    return 0;
  lines_.erase(lines_.begin() + index);
  if (selected_ == index)
    selected_ = -1;
  else if (selected_ > index)
    --selected_;
  return Changed(1);
}

int ZEQAfrComboWrapper::GetLineCount() const {
  HostMonitor::Report("ZEQAfrComboWrapper::GetLineCount");
  return static_cast<int>(lines_.size());
}

int ZEQAfrComboWrapper::SetLine(const ZEQUnicodeString& text, int index, int mode) {
  HostMonitor::Report("ZEQAfrComboWrapper::SetLine", [&] {
    return std::vector<std::string>{text.ConvertToChar(), std::to_string(index),
                                    std::to_string(mode)};
  });
  return Changed(Place(Line{text, nullptr}, index, mode, false));
}

int ZEQAfrComboWrapper::SetLine(const ZEQUnicodeString& text, const ZEQString& iconName, int index,
                                int mode, ZEQPixelImage*) {
  HostMonitor::Report("ZEQAfrComboWrapper::SetLine", [&] {
    return std::vector<std::string>{text.ConvertToChar(), "icon=" + iconName.Std(),
                                    std::to_string(index), std::to_string(mode)};
  });
  return Changed(Place(Line{text, IconNamed(iconName.View())}, index, mode, true));
}

int ZEQAfrComboWrapper::Place(Line line, int index, int mode, bool withIcon) {
  int count = static_cast<int>(lines_.size());
  if (mode == ModeInsert) {
    // Here -1 means the end: with 3 lines the new one gets index 3.
    if (index == -1)
      index = count;
    if (index < 0 || index > count)
      return 0;
    lines_.insert(lines_.begin() + index, std::move(line));
    // An insert at or before the selected line pushes it down: selection 2 becomes 3 after an
    // insert at 2. No selection, -1, is below every valid index and stays.
    if (selected_ >= index)
      ++selected_;
    return 1;
  }
  if (mode == ModeSetText) {
    if (index < 0 || index > count)
      return 0;
    // Setting the text just past the last line appends one; -1 is refused in this mode.
    if (index == count) {
      lines_.push_back(std::move(line));
      return 1;
    }
    Line& existing = lines_[static_cast<std::size_t>(index)];
    existing.text = std::move(line.text);
    // A call without an icon name changes the text and keeps the line's icon.
    if (withIcon)
      existing.icon = line.icon;
    return 1;
  }
  return 0;
}

int ZEQAfrComboWrapper::SetSelect(int index, int notify) {
  HostMonitor::Report("ZEQAfrComboWrapper::SetSelect", [&] {
    return std::vector<std::string>{std::to_string(index), std::to_string(notify)};
  });
  if (index < 0 || index >= static_cast<int>(lines_.size()))
    return 0;
  selected_ = index;
  return Changed(1);
}
