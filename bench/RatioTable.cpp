// SPDX-License-Identifier: Apache-2.0
#include "RatioTable.h"

#include <algorithm>
#include <cstdio>

// Collects benchmark times and counters, turns them into a table of ratios against targets, and
// derives an exit code. RunBenchmarks hands the collector to the library as its reporter, so times
// arrive through ReportRuns, one per repetition, stored in nanoseconds under the benchmark's name.
// PrintRatioTable must come after that: it pairs the stored repetitions by index and returns the
// measures that missed. Verdict takes that list together with the collector's failures.
void TimeCollector::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.run_type != Run::RT_Iteration)
      continue;
    // A failed repetition adds no time, and its name makes Verdict return 1 even when every target
    // is met.
    if (run.error_occurred || run.iterations == 0) {
      failures_.push_back(run.benchmark_name());
      continue;
    }
    // The adjusted time is per iteration in the run's own unit: 2.5 us becomes 2.5 * 1e9 / 1e6 =
    // 2500 ns.
    nanoseconds_[run.benchmark_name()].push_back(
        run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
        benchmark::GetTimeUnitMultiplier(run.time_unit));
    // Unlike times, counters are overwritten, so the last repetition reported wins.
    for (const auto& counter : run.counters)
      counters_[run.benchmark_name()][counter.first] = counter.second.value;
  }
  ConsoleReporter::ReportRuns(runs);
}

std::vector<double> TimeCollector::Nanoseconds(const std::string& name) const {
  auto found = nanoseconds_.find(name);
  return found == nanoseconds_.end() ? std::vector<double>() : found->second;
}

// An unknown benchmark or counter gives 0, the same as a counter that holds 0.
double TimeCollector::Counter(const std::string& name, const std::string& counter) const {
  auto found = counters_.find(name);
  if (found == counters_.end())
    return 0;
  auto value = found->second.find(counter);
  return value == found->second.end() ? 0 : value->second;
}

namespace {

std::string Time(double ns) {
  char text[32];
  if (ns >= 1e6)
    std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
  else if (ns >= 1e3)
    std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
  else
    std::snprintf(text, sizeof text, "%.2f ns", ns);
  return text;
}

// Needs at least one value. Takes a copy because sorting in place would break the caller's pairing
// by repetition.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// The times of `name`, less those of `base` when it is named, plus
/// `allowance`, repetition by repetition; empty when a side is missing.
std::vector<double> Side(const TimeCollector& times, const std::string& name,
                         const std::string& base, double allowance,
                         const std::string& plus = std::string()) {
  std::vector<double> values = times.Nanoseconds(name);
  if (!base.empty()) {
    const std::vector<double> less = times.Nanoseconds(base);
    // Cut to the shorter list: a base without times empties the result, so the line shows no data
    // instead of an unadjusted time.
    values.resize(std::min(values.size(), less.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i] -= less[i];
  }
  if (!plus.empty()) {
    const std::vector<double> more = times.Nanoseconds(plus);
    values.resize(std::min(values.size(), more.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i] += more[i];
  }
  for (double& value : values)
    value += allowance;
  return values;
}

} // namespace

std::vector<std::string> PrintRatioTable(const TimeCollector& times,
                                         const std::vector<RatioLine>& lines) {
  std::printf("\n%-58s %11s %11s %7s %15s %7s  %s\n", "measure", "numerator", "denominator",
              "ratio", "spread", "target", "");
  std::vector<std::string> missed;
  for (const RatioLine& line : lines) {
    const std::vector<double> top = Side(times, line.numerator, line.numeratorBase, 0);
    const std::vector<double> bottom = Side(times, line.denominator, line.denominatorBase,
                                            line.denominatorAllowance, line.denominatorPlus);
    // Repetitions pair up in the order they ran; with interleaving, the two
    // sides of a pair ran close together.
    std::vector<double> ratios;
    // Subtracting a base can leave a denominator at zero or below; such a pair is dropped.
    for (std::size_t i = 0; i < top.size() && i < bottom.size(); ++i)
      if (bottom[i] > 0)
        ratios.push_back(top[i] / bottom[i]);
    char target[16] = "-";
    if (line.most > 0)
      std::snprintf(target, sizeof target, "<= %.1f", line.most);
    // A line without data counts as missed even when it has no target.
    if (ratios.empty()) {
      missed.push_back(line.measure);
      std::printf("%-58s %11s %11s %7s %15s %7s  %s\n", line.measure.c_str(), "-", "-", "-", "-",
                  target, "MISSED (no data)");
      continue;
    }
    // The median of the paired ratios, which can differ from the quotient of the two printed
    // medians: 10, 20, 30 over 10, 5, 20 gives 1, 4, 1.5, so 1.50, not 20 / 10.
    const double ratio = Median(ratios);
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.2f..%.2f",
                  *std::min_element(ratios.begin(), ratios.end()),
                  *std::max_element(ratios.begin(), ratios.end()));
    // Compares the unrounded ratio: 2.004 prints as 2.00 yet misses a target of 2.0.
    const bool met = line.most <= 0 || ratio <= line.most;
    if (!met)
      missed.push_back(line.measure);
    std::printf("%-58s %11s %11s %7.2f %15s %7s  %s\n", line.measure.c_str(),
                Time(Median(top)).c_str(), Time(Median(bottom)).c_str(), ratio, spread, target,
                line.most <= 0 ? ""
                : met          ? "met"
                               : "MISSED");
  }
  return missed;
}

int Verdict(const TimeCollector& times, const std::vector<std::string>& missed) {
  std::printf("\n%zu target(s) missed\n", missed.size());
  for (const std::string& measure : missed)
    std::printf("MISSED: %s\n", measure.c_str());
  for (const std::string& failure : times.Failures())
    std::printf("FAILED: %s\n", failure.c_str());
  return missed.empty() && times.Failures().empty() ? 0 : 1;
}

std::string Count(int n) {
  std::string text = std::to_string(n);
  // Works from the right so that positions further left stay valid: 1234567, 1234,567, 1,234,567.
  for (int at = static_cast<int>(text.size()) - 3; at > 0; at -= 3)
    text.insert(static_cast<std::size_t>(at), ",");
  return text;
}

bool RunBenchmarks(int argc, char** argv, TimeCollector& times) {
  std::vector<char*> args{argv[0]};
  char repetitions[] = "--benchmark_repetitions=5";
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  args.push_back(repetitions);
  args.push_back(interleaving);
  // The caller's arguments follow the defaults, so a repeated flag overrides them.
  for (int i = 1; i < argc; ++i)
    args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  // Initialize has removed the flags it knows and lowered the count; anything left besides the
  // program name stops the run before a benchmark starts.
  if (benchmark::ReportUnrecognizedArguments(count, args.data()))
    return false;
  benchmark::RunSpecifiedBenchmarks(&times);
  benchmark::Shutdown();
  return true;
}
