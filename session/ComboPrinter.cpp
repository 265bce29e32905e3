// SPDX-License-Identifier: Apache-2.0
#include "ComboPrinter.h"

#include "ComboView.h"
#include "TextEscaper.h"

// Prints from a view the caller already took, so the rows depend on nothing but `combo`; a
// `selected` of -1 matches no index and leaves every row without a star.
void ComboPrinter::Print(const ComboView& combo, std::ostream& out) {
  const int count = static_cast<int>(combo.lines.size());
  out << "combo: " << count << (count == 1 ? " line" : " lines") << '\n';
  for (int i = 0; i < count; ++i) {
    const ComboView::Line& line = combo.lines[static_cast<std::size_t>(i)];
    out << (combo.selected == i ? '*' : ' ') << ' ' << i << ' '
        << TextEscaper::Quote(ComboView::Utf8(line.text));
    if (line.HasIcon())
      out << " icon=" << TextEscaper::Quote(line.IconName());
    out << '\n';
  }
}
