// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_RELEASE_ON_UNWIND_H
#define ZEQ_RELEASE_ON_UNWIND_H

/// Releases the object a pointer holds (and nulls the pointer) unless
/// dismissed: an exception from the host that passes through an operation
/// then leaves no reference behind, and nothing is caught.
template <class T> class ReleaseOnUnwind {
public:
  explicit ReleaseOnUnwind(T*& held) : held_(held) {}
  ~ReleaseOnUnwind() {
    if (armed_ && held_) {
      held_->Release();
      held_ = nullptr;
    }
  }
  ReleaseOnUnwind(const ReleaseOnUnwind&) = delete;
  ReleaseOnUnwind& operator=(const ReleaseOnUnwind&) = delete;

  /// The operation completed: the object stays where it is.
  void Dismiss() { armed_ = false; }

private:
  T*& held_;
  bool armed_ = true;
};

#endif
