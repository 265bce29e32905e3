// SPDX-License-Identifier: Apache-2.0
#include "ComponentUuid.h"

#include <uuid/uuid.h>

namespace {
// The namespace of the impact history's UUIDs; any fixed value would do, but
// it must never change, or every stored history entry would become new.
const uuid_t HistoryNamespace = {0x6b, 0x1f, 0x4e, 0x52, 0x0c, 0x3a, 0x4d, 0x7e,
                                 0x9a, 0x51, 0x2f, 0x86, 0xd4, 0x03, 0xb8, 0x27};
} // namespace

std::string ComponentUuid(const std::string& identifier) {
  if (identifier.empty())
    return std::string();
  uuid_t out;
  uuid_generate_sha1(out, HistoryNamespace, identifier.data(), identifier.size());
  char text[37];
  uuid_unparse_lower(out, text);
  return std::string(text);
}
