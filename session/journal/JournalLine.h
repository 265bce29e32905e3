// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_HOST_JOURNAL_LINE_H
#define ZEQ_HOST_JOURNAL_LINE_H

#include <string>

/// One line of a journal: its number (from 1) and its text without line end.
struct JournalLine {
  int number = 0;
  std::string text;
};

#endif
