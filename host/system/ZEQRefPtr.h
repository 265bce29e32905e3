// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_REF_PTR_H
#define ZEQ_REF_PTR_H

#include <cstddef>
#include <utility>

/// Holds one reference to an object that counts its own (AddRef, Release),
/// and drops it when it goes: the holder owns what it points at the way a
/// raw pointer and a hand-written Release would, without the chance to
/// forget the Release on an early return or an exception.
///
///     ZEQRefPtr<ZEQFrmEditor> editor = ZEQRefPtr<ZEQFrmEditor>::Adopt(ZEQFrmEditor::Make(...));
///     frame.OpenWindow(name, editor.get()); // the window takes a reference of its own
template <class T> class ZEQRefPtr {
public:
  ZEQRefPtr() = default;
  ZEQRefPtr(std::nullptr_t) {}
  /// Takes a reference of its own to `object`.
  explicit ZEQRefPtr(T* object) : object_(object) {
    if (object_)
      object_->AddRef();
  }
  /// Takes over the reference the caller holds (a creator's result).
  static ZEQRefPtr Adopt(T* object) {
    ZEQRefPtr held;
    held.object_ = object;
    return held;
  }
  ZEQRefPtr(const ZEQRefPtr& other) : ZEQRefPtr(other.object_) {}
  ZEQRefPtr(ZEQRefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ZEQRefPtr& operator=(ZEQRefPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ZEQRefPtr() { reset(); }

  /// Drops the reference, if any.
  void reset() {
    if (T* object = std::exchange(object_, nullptr))
      object->Release();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

private:
  T* object_ = nullptr;
};

#endif
