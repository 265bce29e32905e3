#include "RatioTable.h"

#include <cstdio>

void TimeCollector::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.error_occurred || run.iterations == 0)
      continue;
    nanoseconds_[run.benchmark_name()] = run.GetAdjustedRealTime() *
                                         benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                         benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
  ConsoleReporter::ReportRuns(runs);
}

double TimeCollector::Nanoseconds(const std::string& name) const {
  auto found = nanoseconds_.find(name);
  return found == nanoseconds_.end() ? 0 : found->second;
}

namespace {

std::string Time(double ns) {
  char text[32];
  if (ns >= 1e6)
    std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
  else if (ns >= 1e3)
    std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
  else
    std::snprintf(text, sizeof text, "%.1f ns", ns);
  return text;
}

} // namespace

void PrintRatioTable(const std::vector<RatioLine>& lines) {
  std::printf("\n%-52s %12s %12s %8s  %s\n", "measure", "numerator", "denominator", "ratio",
              "target");
  for (const RatioLine& line : lines) {
    if (line.numerator <= 0 || line.denominator <= 0) {
      std::printf("%-52s %12s %12s %8s  %s\n", line.measure.c_str(), "-", "-", "-",
                  line.target.c_str());
      continue;
    }
    std::printf("%-52s %12s %12s %8.2f  %s\n", line.measure.c_str(), Time(line.numerator).c_str(),
                Time(line.denominator).c_str(), line.numerator / line.denominator,
                line.target.c_str());
  }
}
