// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_COMBO_VIEW_H
#define ZEQ_HOST_COMBO_VIEW_H

#include "ZEQUnicodeString.h"

#include <string>
#include <string_view>
#include <vector>

/// What the status bar's combo shows, as a value every front end renders:
/// its lines with their icons and what each stands for, the selected line
/// and the drop-down's width. The layout of the lines is said here only:
/// everything that asks what a line is reads its role.
struct ComboView {
  /// What a line stands for. With the clear-history line the combo starts
  /// with it and a blank separator; the summary follows, then the history,
  /// most recent first.
  enum class Role { Summary, ClearLine, Separator, History };

  struct Line {
    ZEQUnicodeString text; ///< shares the frame's units: a copy costs no more than a count
    /// The icon name as the frame holds it, one lasting copy per name (see
    /// IconNamed), so that equal names are equal pointers; null: no icon.
    const std::string* icon = nullptr;
    Role role = Role::Summary;
    /// For a history line: N, its place in the history, 0 the most recent;
    /// else -1.
    int history = -1;

    bool HasIcon() const { return icon != nullptr; }
    /// The icon name; empty when the line has none.
    const std::string& IconName() const;

    bool operator==(const Line& other) const {
      return icon == other.icon && role == other.role && history == other.history &&
             text == other.text;
    }
    bool operator!=(const Line& other) const { return !(*this == other); }
  };

  std::vector<Line> lines;
  int selected = -1;     ///< -1: none
  int dropDownWidth = 0; ///< in characters; 0: as wide as the combo

  /// The combo of the status bar's header `header` as it stands, its first
  /// line the clear-history line when `clearLine`; empty when there is none.
  static ComboView Of(const char* header, bool clearLine);
  /// The role of line `line`; Summary for a line the combo does not have.
  Role RoleOf(int line) const;
  /// The role of line `place` of a combo of `count` lines, as Of gives it:
  /// roles follow from the places alone.
  static Role RoleAt(int place, int count, bool clearLine);
  /// The line that shows history entry `n` (0 the most recent); -1 for none.
  int LineOfHistory(int n) const;
  /// The number of history lines.
  int HistoryCount() const;
  /// The icon of a line named `name`, as the frame holds it.
  static const std::string* IconNamed(std::string_view name);
  /// `text` in UTF-8.
  static std::string Utf8(const ZEQUnicodeString& text);
};

#endif
