// getid-cli --jobs 64 against 256 fake devices that each answer every request after 50 ms, run
// inside a network namespace of its own (tests/support/run_in_netns): the wall time of the whole
// batch against the ideal, ceil(256 / 64) rounds of one device's time. And a /24 where nothing
// answers (connects dropped by an nftables rule of the namespace) under --timeout 0.3 --jobs 256,
// which must end within a second (the default bounds take 32 s at --jobs 16).
#include <fcntl.h>
#include <unistd.h>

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
using getid::tools::FakeDevice;

constexpr int kDevices = 256;
constexpr int kJobs = 64;
constexpr auto kAnswerDelay = 50ms;
constexpr int kRequestsPerLookup = 2;  // sign-in, node information
constexpr double kPerDeviceSeconds =
    kRequestsPerLookup * std::chrono::duration<double>(kAnswerDelay).count();
constexpr double kIdealSeconds = (kDevices + kJobs - 1) / kJobs * kPerDeviceSeconds;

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

// One iteration is one whole run of getid-cli; every lookup must succeed (exit status 0).
void cliBatch(benchmark::State& state, std::string cli, int devices, int jobs) {
  std::vector<std::string> argv = {cli, "--jobs", std::to_string(jobs)};
  for (int i = 0; i < devices; ++i) argv.push_back(deviceAddress(i));
  for (auto _ : state) {
    const pid_t pid = getid::bench::spawnChild(argv);
    if (pid < 0) return state.SkipWithError("getid-cli did not start");
    if (getid::bench::waitForExit(pid) != 0) return state.SkipWithError("a lookup failed");
  }
}

constexpr const char* kSilentRange = "10.200.9.0/24";

// Drops every packet to the silent range, so each connect waits until a time limit ends it.
bool silenceRange() {
  const std::string rules = std::string("nft add table inet getid_bench && "
                                        "nft add chain inet getid_bench out '{ type filter hook output priority 0; }' && "
                                        "nft add rule inet getid_bench out ip daddr ") + kSilentRange + " drop";
  return std::system(rules.c_str()) == 0;
}

// Every address is silent, so every lookup fails (exit status 1) by its time limit.
void silentRange(benchmark::State& state, std::string cli) {
  const std::vector<std::string> argv = {cli, "--timeout", "0.3", "--jobs", "256", kSilentRange};
  for (auto _ : state) {
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = getid::bench::spawnChild(argv, devNull, devNull);
    ::close(devNull);
    if (pid < 0) return state.SkipWithError("getid-cli did not start");
    if (getid::bench::waitForExit(pid) != 1) return state.SkipWithError("a silent address answered");
  }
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

  std::vector<std::unique_ptr<FakeDevice>> devices;
  for (int i = 0; i < kDevices; ++i) {
    devices.push_back(std::make_unique<FakeDevice>(deviceAddress(i)));
    devices.back()->setScenario(slowDevice(i));
  }

  benchmark::RegisterBenchmark("batch/256_devices_jobs_64/getid_cli", cliBatch, cli, kDevices, kJobs)
      ->UseRealTime()
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  // One round alone, and one device alone: where the time beyond the ideal goes.
  benchmark::RegisterBenchmark("batch/64_devices_jobs_64/getid_cli", cliBatch, cli, kJobs, kJobs)
      ->UseRealTime()
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("batch/1_device/getid_cli", cliBatch, cli, 1, 1)
      ->UseRealTime()
      ->Iterations(5)
      ->Unit(benchmark::kMillisecond);

  if (silenceRange())
    benchmark::RegisterBenchmark("batch/silent_24_timeout_0.3_jobs_256/getid_cli", silentRange, cli)
        ->UseRealTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
  else
    std::fprintf(stderr, "getid-bench-batch: nft failed, the silent range is left out\n");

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
  getid::bench::printRatio("silent /24, --timeout 0.3 --jobs 256 (getid-cli / 1 s)",
                           recorder.seconds("batch/silent_24_timeout_0.3_jobs_256/getid_cli"), 1.0,
                           getid::bench::Unit::Seconds, getid::bench::atMost(1.0));
}
