// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_BENCH_BENCH_SESSION_H
#define ZEQ_BENCH_BENCH_SESSION_H

#include "ComponentSet.h"

#include <vector>

class ZEQAfrComboWrapper;
class ZEQFrmPLMComponent;
class ZEQFrmSelectionRoot;
class ZEQFrmWindow;
class ZEQPLMToolbarImpactAddin;
class ZEQPLMToolbarImpactBottomToolbarHeader;
class ZEQSysPreferenceRepository;

/// The impact tool installed in a fresh host, one window open with its
/// bound copy, and a history stored. With `selected` components, these are
/// selected in the window's editor in one context: one component alone has
/// an accepted type; of several, all but the last have accepted types and
/// the last a rejected one, so that every component is judged and the
/// selection then dropped. Everything goes when the session does.
class BenchSession {
public:
  BenchSession(int selected, int history);
  ~BenchSession();
  BenchSession(const BenchSession&) = delete;
  BenchSession& operator=(const BenchSession&) = delete;

  ZEQPLMToolbarImpactBottomToolbarHeader* Copy() const { return copy_; }
  ZEQFrmSelectionRoot* Root() const;
  ZEQAfrComboWrapper* Combo() const;
  /// What the window's editor has selected, as it was given.
  const std::vector<ZEQFrmPLMComponent*>& Components() const { return components_; }
  const std::vector<ZEQFrmPLMComponent*>& Contexts() const { return contexts_; }
  static ZEQSysPreferenceRepository* Repository();
  /// Makes the next refresh place the history again.
  static void ResetLoadingStatus();

private:
  zeq_test::ComponentSet parts_;
  std::vector<ZEQFrmPLMComponent*> components_, contexts_;
  ZEQPLMToolbarImpactAddin* addin_ = nullptr;
  ZEQFrmWindow* window_ = nullptr;
  ZEQPLMToolbarImpactBottomToolbarHeader* copy_ = nullptr;
};

#endif
