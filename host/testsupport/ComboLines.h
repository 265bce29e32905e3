// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TEST_COMBO_LINES_H
#define ZEQ_TEST_COMBO_LINES_H

#include <string>
#include <vector>

class ZEQAfrComboWrapper;

namespace zeq_test {

/// A combo as tests compare it: one entry per line, "text" or
/// "text [icon]" for a line placed with an icon name, with "*" before the
/// selected line. A null combo gives no lines.
std::vector<std::string> ComboLines(const ZEQAfrComboWrapper* combo);

} // namespace zeq_test

#endif
