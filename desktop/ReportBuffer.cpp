// SPDX-License-Identifier: Apache-2.0
#include "ReportBuffer.h"

// Splits what a stream writes into lines: overflow passes its one character to xsputn, which
// echoes the text at once but holds an unfinished line in line_ until its newline comes.
ReportBuffer::int_type ReportBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  xsputn(&ch, 1);
  return c;
}

std::streamsize ReportBuffer::xsputn(const char* text, std::streamsize count) {
  if (echo_)
    echo_->write(text, count);
  for (std::streamsize i = 0; i < count; ++i) {
    if (text[i] != '\n') {
      line_.push_back(text[i]);
      continue;
    }
    if (onLine)
      onLine(line_);
    line_.clear();
  }
  return count;
}

int ReportBuffer::sync() {
  if (echo_)
    echo_->flush();
  return 0;
}
