// getid-cli --jobs 64 against 256 fake devices that each answer every request after 50 ms, run
// inside a network namespace of its own (tests/support/run_in_netns): the wall time of the whole
// batch against the ideal, ceil(256 / 64) rounds of one device's time.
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
}
