// SPDX-License-Identifier: Apache-2.0
#include "ComboPrinter.h"

#include "TextEscaper.h"
#include "ZEQAfrComboWrapper.h"

namespace {
void PrintHeading(int count, std::ostream& out) {
  out << "combo: " << count << (count == 1 ? " line" : " lines") << '\n';
}

void PrintRow(bool selected, int index, const std::string& text, bool hasIcon,
              const std::string& iconName, std::ostream& out) {
  out << (selected ? '*' : ' ') << ' ' << index << ' ' << TextEscaper::Quote(text);
  if (hasIcon)
    out << " icon=" << TextEscaper::Quote(iconName);
  out << '\n';
}
} // namespace

void ComboPrinter::Print(const ZEQAfrComboWrapper* combo, std::ostream& out) {
  // Line by line: a long history is printed without a copy of the combo.
  const int count = combo ? static_cast<int>(combo->GetLines().size()) : 0;
  PrintHeading(count, out);
  int index = 0;
  if (combo)
    for (const ZEQAfrComboWrapper::Line& line : combo->GetLines()) {
      PrintRow(combo->GetSelect() == index, index, line.text.ConvertToString().Std(), line.hasIcon,
               line.iconName, out);
      ++index;
    }
}

void ComboPrinter::Print(const std::vector<Row>& rows, int selected, std::ostream& out) {
  const int count = static_cast<int>(rows.size());
  PrintHeading(count, out);
  for (int i = 0; i < count; ++i) {
    const Row& row = rows[static_cast<std::size_t>(i)];
    PrintRow(selected == i, i, row.text, row.hasIcon, row.iconName, out);
  }
}
