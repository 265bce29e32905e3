// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_SUMMARY_LINE_INDEX_H
#define ZEQ_SUMMARY_LINE_INDEX_H

#include <cstdint>

/// The combo line that holds the summary: 2 when the clear-history line is
/// enabled, else 0. Written by each construction of a combo header by
/// identifier; 0 until the first one.
extern std::int32_t SummaryLineIndex;

#endif
