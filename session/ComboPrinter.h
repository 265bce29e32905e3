// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_COMBO_PRINTER_H
#define ZEQ_HOST_COMBO_PRINTER_H

#include <ostream>
#include <string>
#include <vector>

class ZEQAfrComboWrapper;

/// Prints a combo as the journal command `combo` shows it:
///
///     combo: 2 lines
///     * 0 "Engine(Bolt)"
///       1 "Shaft" icon="Part"
///
/// one row per line: '*' for the selected line, its index, its text, and the
/// icon name of a line placed with one. Texts are escaped, so a row is always
/// one line. A missing combo prints as "combo: 0 lines".
class ComboPrinter {
public:
  /// One line as a front end holds it: UTF-8 text, and its icon name if any.
  struct Row {
    std::string text;
    bool hasIcon = false;
    std::string iconName;
  };

  static void Print(const ZEQAfrComboWrapper* combo, std::ostream& out);
  /// The same for lines held elsewhere; `selected` is -1 for none.
  static void Print(const std::vector<Row>& rows, int selected, std::ostream& out);
};

#endif
