// SPDX-License-Identifier: Apache-2.0
// Random host sessions from fixed seeds. The default is a few seconds'
// worth; set ZEQ_SESSION_SEEDS and ZEQ_SESSION_STEPS for a longer run, and
// ZEQ_SESSION_FIRST_SEED to replay one seed.
#include "RandomSession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

long FromEnvironment(const char* name, long fallback) {
  const char* value = std::getenv(name);
  if (!value || !*value)
    return fallback;
  char* end = nullptr;
  long parsed = std::strtol(value, &end, 10);
  return end && *end == '\0' && parsed >= 0 ? parsed : fallback;
}

} // namespace

TEST(RandomSessionTest, InvariantsHoldAfterEveryStep) {
  const long firstSeed = FromEnvironment("ZEQ_SESSION_FIRST_SEED", 1);
  const long seeds = FromEnvironment("ZEQ_SESSION_SEEDS", 20);
  const long steps = FromEnvironment("ZEQ_SESSION_STEPS", 300);
  const std::vector<std::string> outsideText = zeq_test::OutsideTextLines();
  long total = 0;
  for (long seed = firstSeed; seed < firstSeed + seeds; ++seed) {
    SeededChoices choices(static_cast<std::uint64_t>(seed));
    zeq_test::RandomSession session(choices, outsideText);
    bool ok = true;
    while (ok && session.Steps() < steps)
      ok = session.Step();
    ok = ok && session.Finish();
    total += session.Steps();
    ASSERT_TRUE(ok) << "seed " << seed << ":\n" << session.Report();
  }
  std::printf("[ sessions ] %ld seeds, %ld steps\n", seeds, total);
  ::testing::Test::RecordProperty("steps", static_cast<int>(total));
}
