// SPDX-License-Identifier: Apache-2.0
#ifndef ZEQ_BENCH_RATIO_TABLE_H
#define ZEQ_BENCH_RATIO_TABLE_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

/// Passes every run on to the console and keeps the wall time per iteration
/// of each repetition, by benchmark name, for the table printed at the end.
class TimeCollector : public benchmark::ConsoleReporter {
public:
  /// Plain text: the output goes to files and pipes as often as to a terminal.
  TimeCollector() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override;
  /// Nanoseconds per iteration of `name`, one per repetition in the order
  /// they ran; empty when it did not run or failed.
  std::vector<double> Nanoseconds(const std::string& name) const;
  /// The counter `counter` that `name` reported last; 0 when none.
  double Counter(const std::string& name, const std::string& counter) const;
  /// Benchmarks that reported an error.
  const std::vector<std::string>& Failures() const { return failures_; }

private:
  std::map<std::string, std::vector<double>> nanoseconds_;
  std::map<std::string, std::map<std::string, double>> counters_;
  std::vector<std::string> failures_;
};

/// One line of the table: a cost beside its baseline, each a benchmark
/// name, and the most the ratio of the two may be (0: shown, no target).
/// A side may be a difference (its time less a base benchmark's, as for a
/// slope per entry), the baseline may be a sum (another benchmark's time
/// added, as for deliveries plus a refresh) and may have an allowance added,
/// all per repetition.
struct RatioLine {
  std::string measure;
  std::string numerator;
  std::string denominator;
  double most = 0;
  std::string numeratorBase = {};
  std::string denominatorBase = {};
  double denominatorAllowance = 0; // nanoseconds
  std::string denominatorPlus = {};
};

/// Prints, for each line, the median times of both sides, the median of the
/// per-repetition ratios with their lowest and highest, the target and
/// whether the median meets it. Returns the measures of the targets missed
/// (a line without data counts as missed).
std::vector<std::string> PrintRatioTable(const TimeCollector& times,
                                         const std::vector<RatioLine>& lines);

/// Prints how many targets were missed, naming each, and every failed
/// benchmark; the exit status a benchmark program ends with: 0 when every
/// run passed and every target was met.
int Verdict(const TimeCollector& times, const std::vector<std::string>& missed);

/// Runs the registered benchmarks, in five interleaved repetitions unless
/// the command line says otherwise (the table gives each ratio's spread over
/// them), into `times`. False when the command line holds an argument
/// Google Benchmark does not know.
bool RunBenchmarks(int argc, char** argv, TimeCollector& times);

/// `n` with thousands separated by commas, as the table's measures name
/// their sizes ("100,000").
std::string Count(int n);

#endif
