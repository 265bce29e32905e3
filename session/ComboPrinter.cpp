#include "ComboPrinter.h"

#include "TextEscaper.h"
#include "ZEQAfrComboWrapper.h"

void ComboPrinter::Print(const ZEQAfrComboWrapper* combo, std::ostream& out) {
  const int count = combo ? static_cast<int>(combo->GetLines().size()) : 0;
  out << "combo: " << count << (count == 1 ? " line" : " lines") << '\n';
  for (int i = 0; i < count; ++i) {
    const ZEQAfrComboWrapper::Line& line = combo->GetLine(i);
    out << (combo->GetSelect() == i ? '*' : ' ') << ' ' << i << ' '
        << TextEscaper::Quote(line.text.ConvertToString().Std());
    if (line.hasIcon)
      out << " icon=" << TextEscaper::Quote(line.iconName);
    out << '\n';
  }
}
