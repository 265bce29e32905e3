// SPDX-License-Identifier: Apache-2.0
// libFuzzer target: the fuzzer's bytes are the decisions of a random host
// session, checked after every step as the seeded sessions are.
#include "RandomSession.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> outsideText = zeq_test::OutsideTextLines();
  ByteChoices choices(data, size);
  zeq_test::RandomSession session(choices, outsideText);
  bool ok = true;
  while (ok && !choices.Exhausted() && session.Steps() < 2000)
    ok = session.Step();
  ok = ok && session.Finish();
  if (!ok) {
    std::fprintf(stderr, "%s", session.Report().c_str());
    std::abort();
  }
  return 0;
}
