// SPDX-License-Identifier: Apache-2.0
#include "OutputBuffer.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <pthread.h>
#include <unistd.h>

namespace {
// The buffer a signal handler writes out; one program has one standard output.
OutputBuffer* volatile Active = nullptr;

// The signals whose handlers write the buffer out: kept away while the
// buffer's pointers move, so that a handler never writes a part twice.
class SignalsHeld {
public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
      sigaddset(&held, number);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
  sigset_t before_;
};
} // namespace

OutputBuffer::OutputBuffer(int fd, bool lineByLine) : fd_(fd), lineByLine_(lineByLine) {
  Active = this;
}

OutputBuffer::~OutputBuffer() {
  Flush();
  Active = nullptr;
}

void OutputBuffer::WriteOutFromSignal() {
  OutputBuffer* buffer = Active;
  if (!buffer || buffer->failure_)
    return;
  std::atomic_signal_fence(std::memory_order_acquire);
  const char* next = buffer->buffer_;
  const char* end = buffer->buffer_ + buffer->used_;
  while (next < end) {
    const ssize_t written = write(buffer->fd_, next, static_cast<std::size_t>(end - next));
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return;
    next += written;
  }
}

bool OutputBuffer::WriteAll(const char* text, std::size_t count) {
  while (count > 0 && !failure_) {
    const ssize_t written = write(fd_, text, count);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      failure_ = written < 0 ? errno : EIO;
      return false;
    }
    text += written;
    count -= static_cast<std::size_t>(written);
  }
  return !failure_;
}

bool OutputBuffer::Flush() {
  if (used_ == 0)
    return !failure_;
  const SignalsHeld held;
  const bool written = WriteAll(buffer_, used_);
  used_ = 0;
  return written;
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return Flush() ? traits_type::not_eof(c) : traits_type::eof();
  const char put = traits_type::to_char_type(c);
  return xsputn(&put, 1) == 1 ? c : traits_type::eof();
}

std::streamsize OutputBuffer::xsputn(const char* text, std::streamsize count) {
  if (failure_)
    return 0; // the stream goes bad, and the reason stays the first one
  const std::size_t size = static_cast<std::size_t>(count);
  if (size > Size - used_) {
    if (!Flush())
      return 0;
    if (size >= Size)
      return WriteAll(text, size) ? count : 0;
  }
  std::memcpy(buffer_ + used_, text, size);
  // A handler that writes the buffer out sees the bytes before their count.
  std::atomic_signal_fence(std::memory_order_release);
  used_ += size;
  if (lineByLine_ && std::memchr(text, '\n', size) && !Flush())
    return 0;
  return count;
}

int OutputBuffer::sync() {
  return Flush() ? 0 : -1;
}
