// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_COMBO_VIEW_H
#define ZEQ_HOST_COMBO_VIEW_H

#include "ZEQUnicodeString.h"

#include <string>
#include <string_view>
#include <vector>

/// What the status bar's combo shows, as a value every front end renders:
/// its lines with their icons, the selected line and the drop-down's width.
struct ComboView {
  struct Line {
    ZEQUnicodeString text; ///< shares the frame's units: a copy costs no more than a count
    /// The icon name as the frame holds it, one lasting copy per name (see
    /// IconNamed), so that equal names are equal pointers; null: no icon.
    const std::string* icon = nullptr;

    bool HasIcon() const { return icon != nullptr; }
    /// The icon name; empty when the line has none.
    const std::string& IconName() const;

    bool operator==(const Line& other) const { return icon == other.icon && text == other.text; }
    bool operator!=(const Line& other) const { return !(*this == other); }
  };

  std::vector<Line> lines;
  int selected = -1;     ///< -1: none
  int dropDownWidth = 0; ///< in characters; 0: as wide as the combo

  /// The combo of the status bar's header `header` as it stands; empty
  /// when there is none.
  static ComboView Of(const char* header);
  /// The icon of a line named `name`, as the frame holds it.
  static const std::string* IconNamed(std::string_view name);
  /// `text` in UTF-8.
  static std::string Utf8(const ZEQUnicodeString& text);
};

#endif
