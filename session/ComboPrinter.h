// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_COMBO_PRINTER_H
#define ZEQ_HOST_COMBO_PRINTER_H

#include <cstddef>
#include <functional>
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
  /// The same rows handed to `sink` in pieces of whole lines, each of about
  /// `pieceBytes`: a history of a million lines is never held as one text
  /// beside the lines it is made from.
  static void Write(const ComboView& combo, const std::function<void(const std::string&)>& sink,
                    std::size_t pieceBytes = 64 * 1024);
};

#endif
