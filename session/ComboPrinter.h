// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_COMBO_PRINTER_H
#define ZEQ_HOST_COMBO_PRINTER_H

#include <ostream>
#include <string>

struct ComboView;

/// Prints a combo as the journal command `combo` shows it:
///
///     combo: 2 lines
///     * 0 "Engine(Bolt)"
///       1 "Shaft" icon="Part"
///
/// one row per line: '*' for the selected line, its index, its text, and the
/// icon name of a line placed with one. Texts are escaped, so a row is always
/// one line. A combo with no lines prints as "combo: 0 lines".
class ComboPrinter {
public:
  static void Print(const ComboView& combo, std::ostream& out);
  /// The same rows as one text, made to the size they take: a history of a
  /// million lines is held once, not in a stream's buffer and a copy.
  static std::string Text(const ComboView& combo);
};

#endif
