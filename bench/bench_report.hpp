#pragma once

// Benchmarks that print their figures beside references measured in the same
// run: the usual table, then one line per comparison, "name: X ms = R x the
// reference (target at most T x)".

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench_support {

struct Comparison {
  std::string name;       // benchmark name as registered
  std::string reference;  // the reference's benchmark name
  double target;          // the ratio it should stay within
};

class ComparingReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (!run.error_occurred) ms_[run.benchmark_name()] = run.GetAdjustedRealTime() * to_ms(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print(const std::vector<Comparison>& comparisons) const {
    std::printf("\n");
    for (const auto& c : comparisons) {
      const auto figure = ms_.find(c.name);
      const auto reference = ms_.find(c.reference);
      if (figure == ms_.end() || reference == ms_.end() || reference->second <= 0) {
        std::printf("%-28s not measured\n", c.name.c_str());
        continue;
      }
      const double ratio = figure->second / reference->second;
      std::printf("%-28s %9.3f ms = %5.2f x %s (%.3f ms), target at most %.1f x: %s\n", c.name.c_str(), figure->second,
                  ratio, c.reference.c_str(), reference->second, c.target, ratio <= c.target ? "met" : "MISSED");
    }
  }

 private:
  static double to_ms(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond:
        return 1e-6;
      case benchmark::kMicrosecond:
        return 1e-3;
      case benchmark::kMillisecond:
        return 1.0;
      case benchmark::kSecond:
        return 1e3;
    }
    return 1.0;
  }
  std::map<std::string, double> ms_;
};

// main() of such a benchmark.
inline int run_and_compare(int argc, char** argv, const std::vector<Comparison>& comparisons) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ComparingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print(comparisons);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_support
