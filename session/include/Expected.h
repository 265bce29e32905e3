// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_EXPECTED_H
#define ZEQ_HOST_EXPECTED_H

#include <cassert>
#include <string>
#include <utility>
#include <variant>

/// Why something inside the session could not be done: one line, naming
/// the input, for the message a front end shows (CommandError at the
/// session's boundary).
struct Failure {
  /// What a caller may take as no failure at all: a file that is not there
  /// yet, or one the user may not read.
  enum class Cause { Other, Missing, Denied };

  std::string message;
  Cause cause = Cause::Other;
};

/// What can fail inside the session returns this: the value, or the
/// Failure that kept it from being made. Read the value only after checking
/// that there is one.
template <class T> class [[nodiscard]] Expected {
public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  explicit operator bool() const { return state_.index() == 0; }
  T& operator*() {
    assert(*this);
    return std::get<0>(state_);
  }
  const T& operator*() const {
    assert(*this);
    return std::get<0>(state_);
  }
  T* operator->() { return &**this; }
  const T* operator->() const { return &**this; }
  /// The failure's message; only when there is no value.
  const std::string& Error() const {
    assert(!*this);
    return std::get<1>(state_).message;
  }
  /// Why it failed; only when there is no value.
  Failure::Cause Cause() const {
    assert(!*this);
    return std::get<1>(state_).cause;
  }
  /// The failure itself, to pass on; only when there is no value.
  const Failure& Why() const {
    assert(!*this);
    return std::get<1>(state_);
  }

private:
  std::variant<T, Failure> state_;
};

/// Done, or the Failure that kept it from being done.
template <> class [[nodiscard]] Expected<void> {
public:
  Expected() = default;
  Expected(Failure failure) : failed_(true), failure_(std::move(failure)) {}

  explicit operator bool() const { return !failed_; }
  const std::string& Error() const {
    assert(failed_);
    return failure_.message;
  }
  Failure::Cause Cause() const {
    assert(failed_);
    return failure_.cause;
  }
  const Failure& Why() const {
    assert(failed_);
    return failure_;
  }

private:
  bool failed_ = false;
  Failure failure_;
};

#endif
