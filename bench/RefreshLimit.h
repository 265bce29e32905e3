// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_BENCH_REFRESH_LIMIT_H
#define ZEQ_BENCH_REFRESH_LIMIT_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

/// The physical limit of a combo refresh: the same job on a model with no
/// host layer. The same objects (a component and a type handle per selected
/// component, one context), each with one atomic reference count, reached
/// by direct calls; the same allocations (the selection lists grown one
/// element at a time, a copy of each modeler name, the summary); the same
/// decision table; the combo a queue of lines and the status flags two ints.
class RefreshLimit {
public:
  /// `selected` components shaped as the benchmarks' session selects them.
  explicit RefreshLimit(int selected);
  ~RefreshLimit();
  RefreshLimit(const RefreshLimit&) = delete;
  RefreshLimit& operator=(const RefreshLimit&) = delete;

  void Run();
  const std::u16string& Summary() const { return lines_.front(); }

private:
  struct Type {
    std::atomic<std::uint32_t> references{1};
    std::u16string modelerName;
  };
  struct Component {
    std::atomic<std::uint32_t> references{1};
    Type* type;
    std::u16string displayName;
  };
  static void Release(Type* type);
  static void Release(Component* component);
  static int Check(const Component* component);
  static void ReleaseAll(std::vector<Component*>& list);

  std::vector<Component*> components_, contexts_;
  std::deque<std::u16string> lines_;
  int loadingStatus_ = 1;
  int promptStatus_ = 0;
};

#endif
