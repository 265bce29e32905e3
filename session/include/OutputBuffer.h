// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_OUTPUT_BUFFER_H
#define ZEQ_HOST_OUTPUT_BUFFER_H

#include <cstddef>
#include <streambuf>

/// A program's standard output as a stream buffer over its descriptor: a
/// terminal gets each line as it is written, a pipe or a file whole blocks.
/// The first write that fails is remembered with its reason, and what comes
/// after it is dropped, so that the stream goes bad at once and the reason
/// is still known at the end. What is buffered can be written out from a
/// signal handler, so that a program ended by a signal loses nothing it
/// wrote.
class OutputBuffer : public std::streambuf {
public:
  /// Over `fd`, flushed at each line end when `lineByLine`.
  OutputBuffer(int fd, bool lineByLine);
  /// Writes out what is left.
  ~OutputBuffer() override;
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  /// The errno of the first write that failed; 0 while none did.
  int Failure() const { return failure_; }

  /// Writes out what is buffered, with write(2) alone: for a signal handler
  /// that ends the program (the signals it handles are blocked while the
  /// buffer is emptied otherwise). Does nothing when no buffer is active.
  static void WriteOutFromSignal();

protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

private:
  static constexpr std::size_t Size = 64 * 1024;
  /// Writes `count` bytes of `text`, keeping the first failure.
  bool WriteAll(const char* text, std::size_t count);
  bool Flush();

  int fd_;
  bool lineByLine_;
  int failure_ = 0;
  // No put area of the stream's own: every write comes here, so that a line
  // end is seen and the count a handler reads is always this one.
  volatile std::size_t used_ = 0;
  char buffer_[Size];
};

#endif
