// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_BENCH_REFRESH_LIMIT_H
#define ZEQ_BENCH_REFRESH_LIMIT_H

#include "ZEQUnicodeString.h"

#include <cstddef>
#include <deque>
#include <vector>

class ZEQFrmPLMComponent;

/// The limit of a combo refresh: the same job on this host's own objects
/// (the components a session selects, laid out and sharing their names and
/// types as the frame gives them: side by side in the frame's pool, in the
/// order they were made) with nothing the host does not do, so that it is
/// the least work on the host's own layout, whatever that layout is. Every
/// reference is counted inline on the object itself, every call is direct,
/// names are read where they lie, the selection is handed out in one list
/// of the right size, the decision table is the same, the summary is the
/// only new text, the combo is a queue of lines and the status flags two
/// ints.
class RefreshLimit {
public:
  /// Borrows the objects, which must outlive it.
  RefreshLimit(const std::vector<ZEQFrmPLMComponent*>& components,
               const std::vector<ZEQFrmPLMComponent*>& contexts);

  void Run();
  const ZEQUnicodeString& Summary() const { return lines_.front(); }
  /// The bytes a refresh cannot avoid reading: the distinct cache lines of
  /// the selected objects' counts and type pointers, of their types and
  /// names, and of the two lists of pointers.
  std::size_t BytesTouched() const;

private:
  static bool Rejects(ZEQFrmPLMComponent* component);

  const std::vector<ZEQFrmPLMComponent*>& components_;
  const std::vector<ZEQFrmPLMComponent*>& contexts_;
  std::deque<ZEQUnicodeString> lines_;
  int loadingStatus_ = 1;
  int promptStatus_ = 0;
};

#endif
