// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_AFR_COMBO_WRAPPER_H
#define ZEQ_AFR_COMBO_WRAPPER_H

#include "ZEQString.h"
#include "ZEQUnicodeString.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

class ZEQPixelImage;

/// A combo box of the status bar: lines numbered from 0, each a text and
/// optionally an icon name, and at most one selected line.
///
/// SetLine modes: ModeInsert (64) inserts a line at the index, index -1
/// appending it; ModeSetText (128) sets the text of the line at the index,
/// and at an index equal to the line count adds the line there. Any other
/// index or mode changes nothing and answers 0. The selected line follows
/// inserts and removals before it and is gone once it is removed.
///
/// The lines are kept in a double-ended queue: the summary line at the top is
/// replaced on every refresh, and that must not cost a shift of every history
/// line below it. A line's icon name is held once for the process (see
/// InternIconName): a history of many lines names a handful of types, and a
/// pointer per line lets whoever shows the lines compare and copy names
/// without touching their text.
class ZEQAfrComboWrapper {
public:
  enum Mode { ModeInsert = 64, ModeSetText = 128 };

  struct Line {
    ZEQUnicodeString text;
    /// The interned icon name; null when the line has no icon.
    const std::string* icon = nullptr;

    bool HasIcon() const { return icon != nullptr; }
    /// The icon name; empty when the line has none.
    const std::string& IconName() const;
  };

  /// The one lasting copy of icon name `name`: equal names give the same
  /// pointer, valid until the process ends. The names are the types of
  /// the entries shown, few for any history, so they are never freed.
  /// Safe to call from any thread.
  static const std::string* InternIconName(std::string_view name);

  int SetDropDownTextWidth(int width);
  /// Removes every line.
  int ClearLine();
  /// Removes line `index`; an index outside the lines does nothing (0).
  int ClearLine(int index);
  int GetLineCount() const;
  int SetLine(const ZEQUnicodeString& text, int index, int mode);
  /// As above, with an icon name. The image is not used by the combo.
  int SetLine(const ZEQUnicodeString& text, const ZEQString& iconName, int index, int mode,
              ZEQPixelImage* image);
  /// Selects line `index` (0 when there is no such line). `notify` is
  /// reserved.
  int SetSelect(int index, int notify);

  /// The selected line, or -1.
  int GetSelect() const { return selected_; }
  const Line& GetLine(int index) const { return lines_.at(static_cast<std::size_t>(index)); }
  using Lines = std::deque<Line>;
  const Lines& GetLines() const { return lines_; }
  int GetDropDownTextWidth() const { return dropDownWidth_; }

  /// Host side: `hook` runs after each call that changed the combo (null: none).
  void SetChangeHook(std::function<void()> hook) { changeHook_ = std::move(hook); }

private:
  int Place(Line line, int index, int mode, bool withIcon);
  /// InternIconName, answered without a lock or a hash when `name` is one
  /// this combo placed lately, as nearly every history line's is.
  const std::string* IconNamed(std::string_view name);

  Lines lines_;
  /// The icon names this combo looked up last, the newest first.
  static constexpr std::size_t RecentIcons = 16;
  const std::string* recentIcons_[RecentIcons] = {};
  int selected_ = -1;
  int dropDownWidth_ = 0;
  std::function<void()> changeHook_;

  /// Passes `result` through, telling the hook when it is a change.
  int Changed(int result) {
    if (result && changeHook_)
      changeHook_();
    return result;
  }
};

#endif
