#ifndef ZEQ_BENCH_RATIO_TABLE_H
#define ZEQ_BENCH_RATIO_TABLE_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

/// Passes every run on to the console and keeps its wall time per
/// iteration, by benchmark name, for the table printed at the end.
class TimeCollector : public benchmark::ConsoleReporter {
public:
  /// Plain text: the output goes to files and pipes as often as to a terminal.
  TimeCollector() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override;
  /// Nanoseconds per iteration of `name`; 0 when it did not run.
  double Nanoseconds(const std::string& name) const;

private:
  std::map<std::string, double> nanoseconds_;
};

/// One line of the table: what is compared, the two times, their ratio
/// and the target it is held against.
struct RatioLine {
  std::string measure;
  double numerator;   // ns
  double denominator; // ns
  std::string target;
};

/// Prints the lines as a table, ratios to two decimals.
void PrintRatioTable(const std::vector<RatioLine>& lines);

#endif
