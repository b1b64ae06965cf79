#include "ratio_table.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <random>

namespace getid::bench {
namespace {

std::string formatted(double value, Unit unit) {
  char text[64];
  switch (unit) {
    case Unit::Seconds:
      if (value < 1e-6)
        std::snprintf(text, sizeof text, "%.1f ns", value * 1e9);
      else if (value < 1e-3)
        std::snprintf(text, sizeof text, "%.2f us", value * 1e6);
      else if (value < 1)
        std::snprintf(text, sizeof text, "%.2f ms", value * 1e3);
      else
        std::snprintf(text, sizeof text, "%.3f s", value);
      break;
    case Unit::Bytes:
      std::snprintf(text, sizeof text, "%.1f MiB", value / (1024.0 * 1024.0));
      break;
    case Unit::BytesPerSecond:
      std::snprintf(text, sizeof text, "%.0f MB/s", value / 1e6);
      break;
  }
  return text;
}

}  // namespace

// No colours: the tables end up in logs and in RESULTS.md.
RunRecorder::RunRecorder() : ConsoleReporter(OO_Tabular) { SetOutputStream(&std::cerr); }

void RunRecorder::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    // A median replaces the single runs it was made from (they are reported first).
    // Benchmarks timed by the clock on the wall say so in their name (real_time, manual_time);
    // the others run on one thread of this process, where the CPU time is what a busy machine
    // disturbs least.
    const bool wallClock = !run.run_name.time_type.empty();
    Result result;
    result.seconds = (wallClock ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime()) /
                     benchmark::GetTimeUnitMultiplier(run.time_unit);
    for (const auto& [name, counter] : run.counters) result.counters[name] = counter.value;
    results_[run.run_name.function_name] = std::move(result);
  }
}

std::optional<double> RunRecorder::seconds(std::string_view name) const {
  const auto found = results_.find(name);
  if (found == results_.end()) return std::nullopt;
  return found->second.seconds;
}

std::optional<double> RunRecorder::counter(std::string_view name,
                                           std::string_view counterName) const {
  const auto found = results_.find(name);
  if (found == results_.end()) return std::nullopt;
  const auto value = found->second.counters.find(counterName);
  if (value == found->second.counters.end()) return std::nullopt;
  return value->second;
}

void printRatio(std::string_view label, std::optional<double> ours, std::optional<double> baseline,
                Unit unit, Target target) {
  if (!ours || !baseline || *baseline <= 0) return;
  const double ratio = *ours / *baseline;
  const bool met = target.lowerIsBetter ? ratio <= target.ratio : ratio >= target.ratio;
  std::printf("%.*s\t%s\t%s\t%.2fx\t%s %.2fx\t%s\n", static_cast<int>(label.size()), label.data(),
              formatted(*ours, unit).c_str(), formatted(*baseline, unit).c_str(), ratio,
              target.lowerIsBetter ? "<=" : ">=", target.ratio, met ? "met" : "MISSED");
  std::fflush(stdout);
}

bool runInPairs(benchmark::State& state, const std::function<bool()>& ours,
                const std::function<bool()>& baseline) {
  std::minstd_rand order(7);
  for (auto _ : state) {
    const bool oursFirst = order() & 1;
    if (!(oursFirst ? ours() && baseline() : baseline() && ours())) return false;
  }
  return true;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void runBenchmarks(int& argc, char** argv, RunRecorder& recorder) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
}

}  // namespace getid::bench
