// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_HISTORY_REVEAL_H
#define ZEQ_HOST_HISTORY_REVEAL_H

#include "ComboView.h"

#include <string>
#include <vector>

class ComponentRegistry;

/// What a picked line of the combo stands for when it is a history line,
/// as a list of recent things is read: the component it was recorded for,
/// found by the UUID stored with it, and the window to select it in.
class HistoryReveal {
public:
  struct Line {
    bool isHistory = false;
    std::string name;      ///< as the line shows it
    std::string window;    ///< the window that shows it; empty for none
    std::string component; ///< its identifier, when a window shows it
    std::string context;   ///< the context it was recorded in, when that window shows it too
  };

  /// Line `line` of `combo`, whose summary is row `summary`, against the
  /// stored history; `windows` are those that can select, the current one
  /// first, and the first that shows the component is taken.
  static Line Find(const ComboView& combo, int summary, int line,
                   const ComponentRegistry& components, const std::vector<std::string>& windows);
};

#endif
