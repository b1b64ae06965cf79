// Batches through getid-cli inside a network namespace of its own (tests/support/run_in_netns).
// - 256 fake devices that each answer every request after 50 ms, at --jobs 64: the wall time of
//   the whole batch against the ideal, ceil(256 / 64) rounds of one device's time.
// - A /24 where nothing answers (connects dropped by an nftables rule of the namespace) under
//   --timeout 0.3 --jobs 256, against the ideal of one round of 0.3 s.
// - A /16 of answering devices (one fake device listening on the wildcard address answers on
//   every address the namespace routes to its loopback) at --jobs 16 and 256, against the same
//   two requests per address through libcurl's multi interface (getid-bench-curl-multi) at the
//   same concurrency: wall time, and CPU time (user + system) per lookup.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "fake_device.h"
#include "ratio_table.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using getid::tools::FakeDevice;

constexpr int kDevices = 256;
constexpr int kJobs = 64;
constexpr auto kAnswerDelay = 50ms;
constexpr int kRequestsPerLookup = 2;  // sign-in, node information
constexpr double kPerDeviceSeconds =
    kRequestsPerLookup * std::chrono::duration<double>(kAnswerDelay).count();
constexpr double kIdealSeconds = (kDevices + kJobs - 1) / kJobs * kPerDeviceSeconds;

constexpr const char* kSilentRange = "10.200.9.0/24";
constexpr int kSilentJobs = 256;
constexpr double kSilentTimeout = 0.3;
constexpr double kSilentIdealSeconds = (254 + kSilentJobs - 1) / kSilentJobs * kSilentTimeout;

// Outside run_in_netns's 10.200.0.0/16, so that neither the slow devices nor the silent range
// are in it.
constexpr const char* kAnsweringRange = "10.201.0.0/16";
constexpr int kAnsweringHosts = 65534;
// Each takes seconds: fewer repetitions than the others keep `make bench` within minutes.
constexpr int kAnsweringRepetitions = 3;

std::string deviceAddress(int index) {
  return "10.200." + std::to_string(1 + index / 250) + "." + std::to_string(1 + index % 250);
}

getid::tools::Scenario slowDevice(int index) {
  return [inner = getid::tools::standardDevice("node" + std::to_string(index), "X")](
             const getid::tools::RecordedRequest& request) {
    getid::tools::Reply reply = inner(request);
    reply.delay = kAnswerDelay;
    return reply;
  };
}

struct Run {
  int status = -1;
  double wallSeconds = 0;
  double cpuSeconds = 0;  // user + system
};

Run runQuietly(const std::vector<std::string>& argv) {
  Run run;
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const auto started = Clock::now();
  const pid_t pid = getid::bench::spawnChild(argv, devNull, devNull);
  ::close(devNull);
  if (pid < 0) return run;
  rusage usage{};
  run.status = getid::bench::waitForExit(pid, &usage);
  run.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return run;
}

// One iteration is one whole run of getid-cli; every lookup must succeed (exit status 0). The
// devices live only as long as this benchmark, so that the /16's wildcard listener can take the
// port in the others.
void cliBatch(benchmark::State& state, std::string cli, int devices, int jobs) {
  std::vector<std::unique_ptr<FakeDevice>> fakes;
  std::vector<std::string> argv = {cli, "--jobs", std::to_string(jobs)};
  for (int i = 0; i < devices; ++i) {
    fakes.push_back(std::make_unique<FakeDevice>(deviceAddress(i)));
    fakes.back()->setScenario(slowDevice(i));
    argv.push_back(deviceAddress(i));
  }
  for (auto _ : state) {
    const Run run = runQuietly(argv);
    if (run.status != 0) return state.SkipWithError("a lookup failed");
    state.SetIterationTime(run.wallSeconds);
  }
}

// Drops every packet to the silent range, so each connect waits until a time limit ends it.
bool silenceRange() {
  const std::string rules = std::string("nft add table inet getid_bench && "
                                        "nft add chain inet getid_bench out '{ type filter hook output priority 0; }' && "
                                        "nft add rule inet getid_bench out ip daddr ") + kSilentRange + " drop";
  return std::system(rules.c_str()) == 0;
}

// Every address is silent, so every lookup fails (exit status 1) by its time limit.
void silentRange(benchmark::State& state, std::string cli) {
  const std::vector<std::string> argv = {cli, "--timeout", "0.3", "--jobs", std::to_string(kSilentJobs),
                                         kSilentRange};
  for (auto _ : state) {
    const Run run = runQuietly(argv);
    if (run.status != 1) return state.SkipWithError("a silent address answered");
    state.SetIterationTime(run.wallSeconds);
  }
}

bool routeAnsweringRange() {
  return std::system((std::string("ip route replace local ") + kAnsweringRange + " dev lo table local").c_str()) == 0;
}

// One iteration is one whole batch over the /16; every lookup must succeed (exit status 0).
void answeringRange(benchmark::State& state, std::vector<std::string> argv) {
  double cpuSeconds = 0;
  for (auto _ : state) {
    // A fresh device per batch: it keeps every request it answered.
    const FakeDevice device("0.0.0.0");
    const Run run = runQuietly(argv);
    if (run.status != 0) return state.SkipWithError((argv.front() + ": a lookup failed").c_str());
    state.SetIterationTime(run.wallSeconds);
    cpuSeconds += run.cpuSeconds;
  }
  state.counters["cpu_per_lookup_s"] =
      cpuSeconds / static_cast<double>(state.iterations()) / kAnsweringHosts;
}

// A request as the device sees it, without the session cookie's random value and the order of
// the header fields, which the two clients choose differently.
std::string comparable(const getid::tools::RecordedRequest& request) {
  std::vector<std::string> fields;
  for (const auto& [name, value] : request.fields) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    fields.push_back(lower + ": " + (lower == "cookie" ? value.substr(0, value.find('=') + 1) : value));
  }
  std::sort(fields.begin(), fields.end());
  std::string text = request.method + " " + request.target + "\n";
  for (const std::string& field : fields) text += field + "\n";
  return text + request.body + "\n";
}

std::string requestsOf(const std::vector<std::string>& argv) {
  const FakeDevice device("0.0.0.0");
  if (runQuietly(argv).status != 0) return argv.front() + ": the lookup failed\n";
  std::string all;
  for (const auto& request : device.requests()) all += comparable(request);
  return all;
}

// The baseline must send what our client sends, or the comparison says nothing.
bool sameRequests(const std::string& cli, const std::string& curlMulti) {
  const std::string ours = requestsOf({cli, "--jobs", "1", "10.201.0.1", "10.201.0.2"});
  const std::string theirs = requestsOf({curlMulti, "1", "10.201.0.0/30"});
  if (ours == theirs) return true;
  std::fprintf(stderr, "getid-bench-batch: the baseline's requests differ from ours.\nours:\n%s\nbaseline:\n%s",
               ours.c_str(), theirs.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Private addresses exist only inside the namespace; outside, nothing may be sent to them.
  const char* inNetns = std::getenv("GETID_IN_NETNS");
  if (!inNetns || std::string(inNetns) != "1") {
    std::fprintf(stderr, "getid-bench-batch: run me through tests/support/run_in_netns\n");
    return 1;
  }
  const std::string build = getid::bench::flagValue(argc, argv, "build", "build-bench");
  const std::string cli = build + "/cli/getid-cli";
  const std::string curlMulti = build + "/bench/getid-bench-curl-multi";

  benchmark::RegisterBenchmark("batch/256_devices_jobs_64/getid_cli", cliBatch, cli, kDevices, kJobs)
      ->UseManualTime()
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  // One round alone, and one device alone: where the time beyond the ideal goes.
  benchmark::RegisterBenchmark("batch/64_devices_jobs_64/getid_cli", cliBatch, cli, kJobs, kJobs)
      ->UseManualTime()
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("batch/1_device/getid_cli", cliBatch, cli, 1, 1)
      ->UseManualTime()
      ->Iterations(5)
      ->Unit(benchmark::kMillisecond);

  if (silenceRange())
    benchmark::RegisterBenchmark("batch/silent_24_timeout_0.3_jobs_256/getid_cli", silentRange, cli)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
  else
    std::fprintf(stderr, "getid-bench-batch: nft failed, the silent range is left out\n");

  bool baselineFair = false;
  if (!routeAnsweringRange())
    std::fprintf(stderr, "getid-bench-batch: ip route failed, the /16 is left out\n");
  else if ((baselineFair = sameRequests(cli, curlMulti)))
    for (const int jobs : {16, 256}) {
      const std::string suffix = "/answering_16_jobs_" + std::to_string(jobs);
      const std::pair<std::string, std::vector<std::string>> programs[] = {
          {"batch" + suffix + "/getid_cli", {cli, "--jobs", std::to_string(jobs), kAnsweringRange}},
          {"batch" + suffix + "/curl_multi", {curlMulti, std::to_string(jobs), kAnsweringRange}}};
      for (const auto& [name, command] : programs)
        benchmark::RegisterBenchmark(name.c_str(), answeringRange, command)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(kAnsweringRepetitions)
            ->Unit(benchmark::kMillisecond);
    }

  getid::bench::RunRecorder recorder;
  getid::bench::runBenchmarks(argc, argv, recorder);
  getid::bench::printRatio("batch 256 devices, --jobs 64 (getid-cli / 4 x 2 x 50 ms)",
                           recorder.seconds("batch/256_devices_jobs_64/getid_cli"), kIdealSeconds,
                           getid::bench::Unit::Seconds, getid::bench::atMost(1.3));
  getid::bench::printRatio("one round: 64 devices, --jobs 64 (getid-cli / 2 x 50 ms)",
                           recorder.seconds("batch/64_devices_jobs_64/getid_cli"), kPerDeviceSeconds,
                           getid::bench::Unit::Seconds, getid::bench::atMost(1.3));
  getid::bench::printRatio("one device, process included (getid-cli / 2 x 50 ms)",
                           recorder.seconds("batch/1_device/getid_cli"), kPerDeviceSeconds,
                           getid::bench::Unit::Seconds, getid::bench::atMost(1.3));
  getid::bench::printRatio("silent /24, --timeout 0.3 --jobs 256 (getid-cli / 1 x 0.3 s)",
                           recorder.seconds("batch/silent_24_timeout_0.3_jobs_256/getid_cli"),
                           kSilentIdealSeconds, getid::bench::Unit::Seconds, getid::bench::atMost(1.2));
  for (const int jobs : {16, 256}) {
    const std::string prefix = "batch/answering_16_jobs_" + std::to_string(jobs);
    const std::string label = "/16 answering, --jobs " + std::to_string(jobs) + " (getid-cli / curl multi)";
    getid::bench::printRatio(label + ", wall", recorder.seconds(prefix + "/getid_cli"),
                             recorder.seconds(prefix + "/curl_multi"), getid::bench::Unit::Seconds,
                             getid::bench::atMost(0.9));
    getid::bench::printRatio(label + ", CPU per lookup", recorder.counter(prefix + "/getid_cli", "cpu_per_lookup_s"),
                             recorder.counter(prefix + "/curl_multi", "cpu_per_lookup_s"),
                             getid::bench::Unit::Seconds, getid::bench::atMost(0.9));
  }
  return baselineFair ? 0 : 1;
}
