// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TESTS_SESSION_CHOICES_H
#define ZEQ_TESTS_SESSION_CHOICES_H

#include <cstddef>
#include <cstdint>
#include <random>

/// Where a random session takes its decisions from.
class SessionChoices {
public:
  virtual ~SessionChoices() = default;
  /// A number in [0, n); 0 when n is 0.
  virtual unsigned Below(unsigned n) = 0;
  /// True with the given chance, in percent.
  bool Chance(unsigned percent) { return Below(100) < percent; }
  /// True while the source has decisions left to give.
  virtual bool Exhausted() const { return false; }
};

/// Decisions from a seeded Mersenne Twister, whose output the standard
/// fixes: one seed gives the same session everywhere.
class SeededChoices : public SessionChoices {
public:
  explicit SeededChoices(std::uint64_t seed) : engine_(seed) {}
  unsigned Below(unsigned n) override { return n == 0 ? 0 : static_cast<unsigned>(engine_() % n); }

private:
  std::mt19937_64 engine_;
};

/// Decisions read from a buffer of bytes, as a fuzzer hands them out; 0
/// once the buffer is used up.
class ByteChoices : public SessionChoices {
public:
  ByteChoices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned Below(unsigned n) override {
    if (n <= 1 || position_ >= size_)
      return 0;
    unsigned value = data_[position_++];
    if (n > 256 && position_ < size_)
      value = value << 8 | data_[position_++];
    return value % n;
  }
  bool Exhausted() const override { return position_ >= size_; }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

#endif
