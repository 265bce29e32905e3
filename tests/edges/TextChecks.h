// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_TESTS_EDGES_TEXT_CHECKS_H
#define ZEQ_TESTS_EDGES_TEXT_CHECKS_H

#include <string>
#include <vector>

namespace zeq_edges {

/// `text` split at each '\n' (a last line without one included).
std::vector<std::string> SplitLines(const std::string& text);
/// `text` split at each `separator`, empty pieces included.
std::vector<std::string> Split(const std::string& text, char separator);

bool StartsWith(const std::string& text, const std::string& start);
bool EndsWith(const std::string& text, const std::string& end);

/// `count` bytes from a generator seeded with `seed`: the same every run.
std::string RandomBytes(std::size_t count, unsigned seed);

/// Where `text` holds a byte that could drive a terminal - a C0 control
/// other than the line end, DEL, a C1 control (U+0080 to U+009F), or a byte
/// that is not UTF-8 - described with its offset; empty when there is none.
/// `allowed` lists further C0 bytes that may appear (a terminal's "\r").
std::string RawControl(const std::string& text, const std::string& allowed = "");

} // namespace zeq_edges

#endif
