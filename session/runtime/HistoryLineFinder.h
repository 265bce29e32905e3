// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_HISTORY_LINE_FINDER_H
#define ZEQ_HOST_HISTORY_LINE_FINDER_H

#include "HostSession.h"

#include <string>
#include <vector>

class ComponentRegistry;
struct ComboView;

/// Finds what a history line of the combo stands for, as a list of recent
/// things does: the stored entry it shows, the component that entry was
/// recorded for, and the first window that shows that component.
class HistoryLineFinder {
public:
  /// Line `line` of `combo` (not a history line: nothing found); `windows`
  /// in the order they are tried (the current one first).
  static HostSession::HistoryLine Find(const ComboView& combo, int line,
                                       const ComponentRegistry& components,
                                       const std::vector<std::string>& windows);
};

#endif
