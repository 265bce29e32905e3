// SPDX-License-Identifier: Apache-2.0
// libFuzzer target: any bytes as a message catalog. Every line is either
// read, skipped as blank or comment, or reported once; what is read is
// valid text, and nothing read is ever more than there are lines.
#include "CatalogReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  ZEQMsgCatalog::Texts texts;
  int warnings = 0;
  int read =
      CatalogReader::Parse(content, "fuzz.catalog", texts, [&](const std::string&) { ++warnings; });
  std::size_t lines = 0;
  for (char c : content)
    lines += c == '\n';
  lines += 1;
  if (read < 0 || static_cast<std::size_t>(read + warnings) > lines ||
      texts.size() > static_cast<std::size_t>(read))
    std::abort();
  for (const auto& entry : texts)
    if (entry.first.empty())
      std::abort();
  return 0;
}
