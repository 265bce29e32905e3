// SPDX-License-Identifier: Apache-2.0
#include "ComboLines.h"

#include "ZEQAfrComboWrapper.h"

namespace zeq_test {

std::vector<std::string> ComboLines(const ZEQAfrComboWrapper* combo) {
  std::vector<std::string> lines;
  if (!combo)
    return lines;
  const auto& all = combo->GetLines();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The star goes before the text and the icon after it, so a selected line "A" with icon "I"
    // gives "*A [I]". A selection that equals no index leaves all lines unstarred.
    std::string text = (combo->GetSelect() == static_cast<int>(i) ? "*" : "") +
                       all[i].text.ConvertToString().Std();
    if (all[i].HasIcon())
      text += " [" + all[i].IconName() + "]";
    lines.push_back(text);
  }
  return lines;
}

} // namespace zeq_test
