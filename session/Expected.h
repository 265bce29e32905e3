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
  std::string message;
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

private:
  std::variant<T, Failure> state_;
};

/// Done, or the Failure that kept it from being done.
template <> class [[nodiscard]] Expected<void> {
public:
  Expected() = default;
  Expected(Failure failure) : failed_(true), message_(std::move(failure.message)) {}

  explicit operator bool() const { return !failed_; }
  const std::string& Error() const {
    assert(failed_);
    return message_;
  }

private:
  bool failed_ = false;
  std::string message_;
};

#endif
