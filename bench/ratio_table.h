#pragma once
// Benchmark results as ratios to a baseline. Absolute figures vary between machines; the ratios
// are what we track, so every benchmark program ends by printing them as rows of one table.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace getid::bench {

// Keeps every run's figures and still shows Google Benchmark's own table, on standard error, so
// that standard output carries only the ratio rows.
class RunRecorder : public benchmark::ConsoleReporter {
 public:
  RunRecorder();
  void ReportRuns(const std::vector<Run>& runs) override;

  // Time per iteration in seconds, the median when the benchmark was repeated: real time for
  // benchmarks that use it (UseRealTime, UseManualTime), CPU time for the others.
  std::optional<double> seconds(std::string_view name) const;
  std::optional<double> counter(std::string_view name, std::string_view counterName) const;

 private:
  struct Result {
    double seconds = 0;
    std::map<std::string, double, std::less<>> counters;
  };
  std::map<std::string, Result, std::less<>> results_;
};

enum class Unit { Seconds, Bytes, BytesPerSecond };

struct Target {
  bool lowerIsBetter;
  double ratio;  // ours / baseline must be at most (or at least) this
};
inline constexpr Target atMost(double ratio) { return {true, ratio}; }
inline constexpr Target atLeast(double ratio) { return {false, ratio}; }

// One tab-separated row: label, ours, baseline, ours / baseline, target, verdict.
// Prints nothing when either figure is missing (a filtered-out or failed benchmark).
void printRatio(std::string_view label, std::optional<double> ours, std::optional<double> baseline,
                Unit unit, Target target);

// For benchmarks that pair ours with the baseline call by call. runInPairs calls each once per
// iteration, in random order within the pair, so that both meet the same moments of a shared
// machine; false as soon as one fails. Then the middle value of each side's times (the upper one
// of an even count), and the CPU time the calling thread has used so far to take them with.
bool runInPairs(benchmark::State& state, const std::function<bool()>& ours,
                const std::function<bool()>& baseline);
double median(std::vector<double> values);
double threadCpuSeconds();

// Initialises Google Benchmark from the command line and runs every registered benchmark.
void runBenchmarks(int& argc, char** argv, RunRecorder& recorder);

}  // namespace getid::bench
