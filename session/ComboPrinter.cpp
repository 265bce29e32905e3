#include "ComboPrinter.h"

#include "TextEscaper.h"
#include "ZEQAfrComboWrapper.h"

void ComboPrinter::Print(const ZEQAfrComboWrapper* combo, std::ostream& out) {
  std::vector<Row> rows;
  if (combo)
    for (const ZEQAfrComboWrapper::Line& line : combo->GetLines())
      rows.push_back(Row{line.text.ConvertToString().Std(), line.hasIcon, line.iconName});
  Print(rows, combo ? combo->GetSelect() : -1, out);
}

void ComboPrinter::Print(const std::vector<Row>& rows, int selected, std::ostream& out) {
  const int count = static_cast<int>(rows.size());
  out << "combo: " << count << (count == 1 ? " line" : " lines") << '\n';
  for (int i = 0; i < count; ++i) {
    const Row& row = rows[static_cast<std::size_t>(i)];
    out << (selected == i ? '*' : ' ') << ' ' << i << ' ' << TextEscaper::Quote(row.text);
    if (row.hasIcon)
      out << " icon=" << TextEscaper::Quote(row.iconName);
    out << '\n';
  }
}
