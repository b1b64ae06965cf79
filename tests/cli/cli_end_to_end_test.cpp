// The built getid-cli against fake devices on private addresses of the test network namespace.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <fstream>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "fake_device.h"
#include "getid_version.h"
#include "lookup_outcome.h"
#include "png_writer.h"
#include "qr_image.h"
#include "qr_text.h"
#include "qr_symbol.h"
#include "tcp_table.h"
#include "test_support.h"

namespace getid::cli {
namespace {

using namespace std::chrono_literals;
using test::CliInvocation;
using test::CliRun;
using test::runCli;
using tools::FakeDevice;
using tools::Reply;

namespace fs = std::filesystem;

class CliEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    // Private addresses exist only inside the namespace; outside it these tests must fail.
    ASSERT_TRUE(getid::test::inTestNetns()) << "not inside the test network namespace (GETID_IN_NETNS=1)";
  }

  // Each run gets this test's own home, so no real preferences file is ever read.
  CliRun cli(std::vector<std::string> args, std::string standardInput = {}, bool stderrOnTerminal = false) {
    return runCli(CliInvocation{std::move(args), std::move(standardInput),
                                {"HOME=" + home_.path().string(), "XDG_DATA_HOME=" + dataHome().string()},
                                stderrOnTerminal});
  }
  CliRun cli(CliInvocation invocation) {
    invocation.extraEnvironment.push_back("HOME=" + home_.path().string());
    invocation.extraEnvironment.push_back("XDG_DATA_HOME=" + dataHome().string());
    return runCli(invocation);
  }
  fs::path dataHome() const { return home_.path() / "share"; }

 private:
  getid::test::TempDir home_;
};

tools::Scenario delayed(tools::Scenario inner, std::chrono::milliseconds delay) {
  return [inner = std::move(inner), delay](const tools::RecordedRequest& request) {
    Reply reply = inner(request);
    reply.delay = delay;
    return reply;
  };
}

tools::Scenario silent() {
  return [](const tools::RecordedRequest&) {
    Reply reply;
    reply.silent = true;
    return reply;
  };
}

std::unique_ptr<FakeDevice> device(const std::string& address, std::string nodeId, std::string oem = "X") {
  auto fake = std::make_unique<FakeDevice>(address);
  fake->setScenario(tools::standardDevice(std::move(nodeId), std::move(oem)));
  return fake;
}

std::string okLine(const std::string& address, const std::string& nodeId) {
  return address + "\t" + nodeId + "\t" + nodeId + "\t" + consoleLine(address, nodeId) + "\n";
}

// A text line with one more field at its end.
std::string withField(const std::string& line, const std::string& field) {
  return line.substr(0, line.size() - 1) + "\t" + field + "\n";
}

// The one summary line with these counts ("... in 0.3 s").
bool isSummary(const std::string& err, const std::string& counts) {
  return err.starts_with(counts) && err.ends_with(" s\n") && err.find('\n') == err.size() - 1;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line + "\n");
  return out;
}

std::string pngOfLookup(const std::string& address, const std::string& oem, const std::string& nodeId) {
  return *encodePngBytes(*lookupOutcome(address, oem, nodeId).image);
}

TEST_F(CliEndToEnd, SingleLookupsOverIpv4AndIpv6) {
  const auto v4 = device("10.200.1.1", "NODE-V4-123456");
  const auto v6 = device("fd00::2", "NODE-V6-abcdef", "Tolvane");

  const CliRun text = cli({"10.200.1.1"});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, okLine("10.200.1.1", "NODE-V4-123456"));
  // No terminal: no progress line, only the summary.
  EXPECT_TRUE(isSummary(text.err, "1 found, 0 failed, 0 no answer in ")) << text.err;

  const CliRun json = cli({"--json", " fd00::2\t"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"input\":\" fd00::2\\t\",\"ok\":true,\"nodeId\":\"NODE-V6-abcdef\",\"oemName\":\"Tolvane\","
            "\"qrText\":\"https://bind.tolvane.com/antbind?device_id=NODE-V6-abcdef\","
            "\"console\":\"[web console]: http://[fd00::2]:28889  [password]:abcdef\","
            "\"consoleUrl\":\"http://[fd00::2]:28889\",\"password\":\"abcdef\",\"png\":null}\n");

  // The window's default password, since this home holds no preferences.
  const auto requests = v4->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().body, "{\"password\":\"870293\"}");
  ASSERT_FALSE(v6->requests().empty());
  EXPECT_EQ(v6->requests().front().field("Host"), "fd00::2:28889");
}

TEST_F(CliEndToEnd, BatchOf64StaysInInputOrderWhileFinishingOutOfOrder) {
  std::vector<std::unique_ptr<FakeDevice>> devices;
  std::string standardInput;
  for (int i = 1; i <= 64; ++i) {
    const std::string address = "10.200.1." + std::to_string(i);
    char nodeId[32];
    std::snprintf(nodeId, sizeof nodeId, "BATCH-NODE-%02d", i);
    auto fake = std::make_unique<FakeDevice>(address);
    // Later inputs answer sooner, so completion order runs against input order.
    fake->setScenario(delayed(tools::standardDevice(nodeId, "X"), std::chrono::milliseconds((64 - i) % 16 * 20)));
    devices.push_back(std::move(fake));
    standardInput += address + (i % 2 ? "\r\n" : "\n");
  }
  const CliRun run = cli({"--jobs", "8", "-"}, standardInput);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto got = lines(run.out);
  ASSERT_EQ(got.size(), 64u) << run.out;
  for (int i = 1; i <= 64; ++i) {
    char nodeId[32];
    std::snprintf(nodeId, sizeof nodeId, "BATCH-NODE-%02d", i);
    EXPECT_EQ(got[i - 1], okLine("10.200.1." + std::to_string(i), nodeId));
  }
  for (const auto& fake : devices) EXPECT_EQ(fake->requests().size(), 2u) << fake->address();
}

// Lookups in flight over all devices: a sign-in request starts one, its node-information request
// ends it (the client sends that as soon as the sign-in is answered).
// The first sign-ins are held until `target` of them are in flight, or at most kFirstRoundHold
// after the first one came, so how quickly a busy machine lets the client send them cannot lower
// the peak; from then on each answer waits `signinDelay`, time enough for a lookup beyond the
// limit to show. The hold plus that delay stays well inside the client's 2-second sign-in limit.
struct InFlight {
  explicit InFlight(int target) : target(target) {}
  const int target;
  std::mutex mutex;
  std::condition_variable changed;
  int now = 0, peak = 0;
  bool released = false;
  std::optional<std::chrono::steady_clock::time_point> holdUntil;
};

constexpr std::chrono::milliseconds kFirstRoundHold{1500};

tools::Scenario counted(tools::Scenario inner, std::shared_ptr<InFlight> flight,
                        std::chrono::milliseconds signinDelay) {
  return [inner = std::move(inner), flight, signinDelay](const tools::RecordedRequest& request) {
    const bool signin = request.target == "/api/signin";
    {
      std::unique_lock lock(flight->mutex);
      flight->now += signin ? 1 : -1;
      flight->peak = std::max(flight->peak, flight->now);
      if (signin && !flight->released) {
        if (!flight->holdUntil) flight->holdUntil = std::chrono::steady_clock::now() + kFirstRoundHold;
        // Each device has its own server thread, so holding this one keeps no other device waiting.
        flight->changed.wait_until(lock, *flight->holdUntil,
                                   [&] { return flight->released || flight->now >= flight->target; });
        flight->released = true;
        flight->changed.notify_all();
      }
    }
    Reply reply = inner(request);
    if (signin) reply.delay = signinDelay;
    return reply;
  };
}

TEST_F(CliEndToEnd, JobsLookupsRunAtOnceOnOneEventLoop) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int devices;
    int jobs;
  };
  const std::vector<Case> cases = {
      {"--jobs 8", {"--jobs", "8"}, 48, 8},
      {"default", {}, 48, 16},
      {"--jobs 1", {"--jobs=1"}, 5, 1},
      {"more jobs than inputs", {"--jobs", "256"}, 20, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto flight = std::make_shared<InFlight>(c.jobs);
    std::vector<std::unique_ptr<FakeDevice>> devices;
    std::vector<std::string> args = c.options;
    std::string expected;
    for (int i = 1; i <= c.devices; ++i) {
      const std::string address = "10.200.10." + std::to_string(i);
      const std::string nodeId = "JOBS-NODE-" + std::to_string(100 + i);
      auto fake = std::make_unique<FakeDevice>(address);
      fake->setScenario(counted(tools::standardDevice(nodeId, "X"), flight, 100ms));
      devices.push_back(std::move(fake));
      args.push_back(address);
      expected += okLine(address, nodeId);
    }
    CliInvocation invocation;
    invocation.args = args;
    invocation.sampleThreads = true;
    const CliRun run = cli(invocation);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    std::lock_guard lock(flight->mutex);
    // Exactly N at once: all of the first round overlapped, and no lookup beyond them joined.
    EXPECT_EQ(flight->peak, c.jobs);
    EXPECT_EQ(flight->now, 0);
    // The main thread and the client's event loop carry every lookup: no thread per lookup.
    EXPECT_GE(run.peakThreads, 1);
    EXPECT_LE(run.peakThreads, 2);
    // Each round waits out the sign-in delay once: the rounds ran one after another, no more.
    const int rounds = (c.devices + c.jobs - 1) / c.jobs;
    EXPECT_GE(run.elapsed, rounds * 100ms);
  }
}

TEST_F(CliEndToEnd, LookupsShareTheConnectionPoolButNotTheCookies) {
  FakeDevice fake("10.200.11.1");
  fake.setScenario(tools::standardDevice("POOL-000001", "X"));
  const CliRun run = cli({"--jobs", "1", "10.200.11.1", "10.200.11.1", "10.200.11.1"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, okLine("10.200.11.1", "POOL-000001") + okLine("10.200.11.1", "POOL-000001") +
                         okLine("10.200.11.1", "POOL-000001"));
  // The second and third lookups reuse the first one's connection ...
  EXPECT_EQ(fake.connectionsAccepted(), 1u);
  // ... yet each signs in with an empty cookie store and reads with its own session.
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 6u);
  std::vector<std::string> sessions;
  for (const auto& request : requests) {
    if (request.target == "/api/signin") {
      EXPECT_FALSE(request.field("Cookie")) << *request.field("Cookie");
    } else {
      ASSERT_TRUE(request.field("Cookie"));
      sessions.emplace_back(*request.field("Cookie"));
    }
  }
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_NE(sessions[0], sessions[1]);
  EXPECT_NE(sessions[1], sessions[2]);
}

// The states of the client's side of its TCP connections to address:28889 (1 established).
std::vector<unsigned> clientConnectionStates(const std::string& address) {
  std::vector<unsigned> states;
  for (const getid::test::TcpSocket& socket : getid::test::tcpSocketsTo(address, 28889))
    states.push_back(socket.state);
  return states;
}

TEST_F(CliEndToEnd, ALookupClosesItsConnectionUnlessTheBatchMeetsTheDeviceAgain) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool firstOpenDuringSecond;
  };
  const Case cases[] = {
      {"each device once", {"--jobs", "1", "10.200.12.1", "10.200.12.2"}, false},
      {"the first device again at the end", {"--jobs", "1", "10.200.12.1", "10.200.12.2", "10.200.12.1"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice first("10.200.12.1");
    first.setScenario(tools::standardDevice("FIRST-1", "X"));
    FakeDevice second("10.200.12.2");
    auto seen = std::make_shared<std::vector<unsigned>>();
    // Read while the second lookup runs: the first has ended, the batch has not.
    second.setScenario([seen, inner = tools::standardDevice("SECOND-1", "X")](const tools::RecordedRequest& request) {
      if (request.target == "/api/signin") *seen = clientConnectionStates("10.200.12.1");
      return inner(request);
    });

    const CliRun run = cli(c.args);

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(first.connectionsAccepted(), 1u);
    ASSERT_FALSE(seen->empty()) << "the first device's connection is in the table, open or closing";
    EXPECT_EQ(std::count(seen->begin(), seen->end(), 1u) == 1, c.firstOpenDuringSecond);
  }
}

TEST_F(CliEndToEnd, FailuresAreLinesOfTheirOwnAndExitOne) {
  const auto good = device("10.200.2.1", "GOOD-000001");
  FakeDevice mute("10.200.2.2");
  mute.setScenario(silent());
  FakeDevice locked("10.200.2.3");
  locked.setScenario(tools::standardDevice("LOCKED-1", "X", "another password"));

  const CliRun run = cli({"--jobs", "3", "10.200.2.1", "10.200.2.2", "10.200.2.3", "8.8.8.8", "10.200.2.300",
                             "", "10.200.2.9"});
  EXPECT_EQ(run.exitCode, 1);
  const auto got = lines(run.out);
  ASSERT_EQ(got.size(), 7u) << run.out;
  EXPECT_EQ(got[0], okLine("10.200.2.1", "GOOD-000001"));
  EXPECT_EQ(got[1].rfind("10.200.2.2\tFailed to get ID: Post \"http://10.200.2.2:28889/api/signin\": ", 0), 0u)
      << got[1];
  EXPECT_EQ(got[2], "10.200.2.3\tFailed to get ID: 401 Unauthorized\n");
  EXPECT_EQ(got[3], "8.8.8.8\tNot a private IP address\n");
  EXPECT_EQ(got[4], "10.200.2.300\tInvalid IP address\n");
  EXPECT_EQ(got[5], "\tIP address is empty\n");
  EXPECT_EQ(got[6].rfind("10.200.2.9\tFailed to get ID: Post \"http://10.200.2.9:28889/api/signin\": ", 0), 0u)
      << got[6];
  // The silent device costs the 2-second sign-in limit, no more.
  EXPECT_GE(run.elapsed, 1.8s);
  EXPECT_LT(run.elapsed, 15s);
}

TEST_F(CliEndToEnd, TimeoutBoundsEachLookupAsAWhole) {
  FakeDevice mute("10.200.14.1");
  mute.setScenario(silent());
  // Each step well inside the bound, both together past it.
  FakeDevice slow("10.200.14.2");
  slow.setScenario(delayed(tools::standardDevice("SLOW-000001", "X"), 600ms));
  const auto quick = device("10.200.14.3", "QUICK-000001");

  const CliRun run = cli({"--timeout", "1", "10.200.14.1", "10.200.14.2", "10.200.14.3"});
  EXPECT_EQ(run.exitCode, 1);
  const auto got = lines(run.out);
  ASSERT_EQ(got.size(), 3u) << run.out;
  EXPECT_EQ(got[0].rfind("10.200.14.1\tFailed to get ID: Post \"http://10.200.14.1:28889/api/signin\": deadline "
                         "exceeded",
                         0),
            0u)
      << got[0];
  EXPECT_EQ(got[1], "10.200.14.2\tFailed to get ID: Get \"http://10.200.14.2:28889/api/node/info\": deadline "
                    "exceeded (time limit of the lookup exceeded)\n");
  EXPECT_EQ(got[2], okLine("10.200.14.3", "QUICK-000001"));
  // Without the bound the silent device alone costs the 2-second sign-in limit.
  EXPECT_GE(run.elapsed, 0.9s);
  EXPECT_LT(run.elapsed, 1.8s);
}

TEST_F(CliEndToEnd, FoundOnlyAndCsvKeepTheInputOrder) {
  const auto one = device("10.200.15.1", "CSV-NODE-0001");
  const auto two = device("fd00::15:2", "CSV,NODE\"2", "Tolvane");
  const std::vector<std::string> inputs = {"10.200.15.1", "10.200.15.9", "8.8.8.8", "fd00::15:2"};

  std::vector<std::string> args = {"--found-only"};
  args.insert(args.end(), inputs.begin(), inputs.end());
  const CliRun found = cli(args);
  EXPECT_EQ(found.exitCode, 0) << found.err;  // two found, though two failed
  EXPECT_EQ(found.out, okLine("10.200.15.1", "CSV-NODE-0001") +
                           "fd00::15:2\tCSV,NODE\"2\thttps://bind.tolvane.com/antbind?device_id=CSV,NODE\"2\t" +
                           consoleLine("fd00::15:2", "CSV,NODE\"2") + "\n");
  EXPECT_TRUE(isSummary(found.err, "2 found, 1 failed, 1 no answer in ")) << found.err;

  const CliRun none = cli({"--found-only", "10.200.15.9", "8.8.8.8"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.out, "");

  args = {"--format", "csv"};
  args.insert(args.end(), inputs.begin(), inputs.end());
  const CliRun csv = cli(args);
  EXPECT_EQ(csv.exitCode, 1);
  const auto rows = lines(csv.out);
  ASSERT_EQ(rows.size(), 5u) << csv.out;
  EXPECT_EQ(rows[0], "address,node_id,qr_text,console_url,password,error\r\n");
  EXPECT_EQ(rows[1], "10.200.15.1,CSV-NODE-0001,CSV-NODE-0001,http://10.200.15.1:28889,E-0001,\r\n");
  EXPECT_EQ(rows[2].rfind("10.200.15.9,,,,,\"Failed to get ID: Post \"\"http://10.200.15.9:28889/api/signin\"\": ", 0), 0u)
      << rows[2];
  EXPECT_EQ(rows[3], "8.8.8.8,,,,,Not a private IP address\r\n");
  EXPECT_EQ(rows[4], "fd00::15:2,\"CSV,NODE\"\"2\",\"https://bind.tolvane.com/antbind?device_id=CSV,NODE\"\"2\","
                     "http://[fd00::15:2]:28889,\"NODE\"\"2\",\r\n");

  // Found only, as CSV: the header and the found rows.
  const CliRun both = cli({"--format=csv", "--found-only", "10.200.15.9", "10.200.15.1"});
  EXPECT_EQ(both.exitCode, 0);
  EXPECT_EQ(both.out, "address,node_id,qr_text,console_url,password,error\r\n"
                      "10.200.15.1,CSV-NODE-0001,CSV-NODE-0001,http://10.200.15.1:28889,E-0001,\r\n");
}

TEST_F(CliEndToEnd, EachLineLeavesAsSoonAsTheOrderAllows) {
  const auto fast = device("10.200.3.1", "FAST-000001");
  FakeDevice mute("10.200.3.2");
  mute.setScenario(silent());
  const CliRun run = cli({"10.200.3.1", "10.200.3.2"});
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_TRUE(run.firstLine);
  // The first line is out long before the silent device's 2 seconds have passed.
  EXPECT_LT(*run.firstLine + 1s, run.elapsed) << run.firstLine->count() << " of " << run.elapsed.count();
  EXPECT_EQ(lines(run.out).size(), 2u);
}

TEST_F(CliEndToEnd, RangesExpandToEveryHostAddress) {
  const auto a = device("10.200.4.1", "RANGE-0001");
  const auto b = device("10.200.4.2", "RANGE-0002");
  const auto c = device("fd00::4:1", "RANGE-V6-01");
  const CliRun dashes = cli({"10.200.4.1-2,fd00::4:0-1"});
  const CliRun run = cli({"10.200.4.0/30", "fd00::4:0/127"});
  EXPECT_EQ(dashes.out, run.out);
  EXPECT_EQ(run.exitCode, 1);  // fd00::4:0 has no device
  const auto got = lines(run.out);
  ASSERT_EQ(got.size(), 4u) << run.out;
  EXPECT_EQ(got[0], okLine("10.200.4.1", "RANGE-0001"));
  EXPECT_EQ(got[1], okLine("10.200.4.2", "RANGE-0002"));
  EXPECT_EQ(got[2].rfind("fd00::4:0\tFailed to get ID: Post \"http://fd00::4:0:28889/api/signin\": ", 0), 0u)
      << got[2];
  EXPECT_EQ(got[3], okLine("fd00::4:1", "RANGE-V6-01"));
}

TEST_F(CliEndToEnd, SaveWritesTheWindowsPngUnderNumberedNames) {
  getid::test::TempDir dir;
  const auto one = device("10.200.5.1", "SAME-NODE-ID");
  // Finishes last, yet its input comes first: numbering follows the input.
  one->setScenario(delayed(tools::standardDevice("SAME-NODE-ID", "X"), 300ms));
  const auto two = device("10.200.5.2", "SAME-NODE-ID", "Tolvane");
  const auto three = device("10.200.5.3", "../OTHER");
  std::ofstream(dir.path() / "_._OTHER.png") << "not ours";

  const CliRun run = cli({"--json", "--save", dir.path().string(), "10.200.5.1", "10.200.5.2", "10.200.5.3"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto got = lines(run.out);
  ASSERT_EQ(got.size(), 3u) << run.out;
  const std::string folder = dir.path().generic_string();
  EXPECT_NE(got[0].find(",\"png\":\"" + folder + "/SAME-NODE-ID.png\"}"), std::string::npos) << got[0];
  EXPECT_NE(got[1].find(",\"png\":\"" + folder + "/SAME-NODE-ID-2.png\"}"), std::string::npos) << got[1];
  EXPECT_NE(got[2].find(",\"png\":\"" + folder + "/_._OTHER-2.png\"}"), std::string::npos) << got[2];

  EXPECT_EQ(getid::test::readFile(dir.path() / "SAME-NODE-ID.png"), pngOfLookup("10.200.5.1", "X", "SAME-NODE-ID"));
  EXPECT_EQ(getid::test::readFile(dir.path() / "SAME-NODE-ID-2.png"), pngOfLookup("10.200.5.2", "Tolvane", "SAME-NODE-ID"));
  EXPECT_EQ(getid::test::readFile(dir.path() / "_._OTHER-2.png"), pngOfLookup("10.200.5.3", "X", "../OTHER"));
  EXPECT_EQ(getid::test::readFile(dir.path() / "_._OTHER.png"), "not ours");

  // A missing folder is made, parents and all.
  const CliRun missing = cli({"--save", (dir.path() / "new" / "sub").string(), "10.200.5.3"});
  EXPECT_EQ(missing.exitCode, 0) << missing.err;
  EXPECT_EQ(missing.out, withField(okLine("10.200.5.3", "../OTHER"), folder + "/new/sub/_._OTHER.png"));
  EXPECT_EQ(getid::test::readFile(dir.path() / "new" / "sub" / "_._OTHER.png"), pngOfLookup("10.200.5.3", "X", "../OTHER"));
}

TEST_F(CliEndToEnd, AnExistingPngIsNumberedAroundReplacedOrKept) {
  const auto one = device("10.200.5.1", "TAKEN-NODE-1");
  const std::string png = pngOfLookup("10.200.5.1", "X", "TAKEN-NODE-1");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string lastField;  // after the console line
    std::string contentAfter;
  };
  const std::vector<Case> cases = {
      {"default", {}, "TAKEN-NODE-1-2.png", "old"},
      {"--overwrite", {"--overwrite"}, "TAKEN-NODE-1.png", png},
      {"--skip-existing", {"--skip-existing"}, "TAKEN-NODE-1.png\texisting file kept", "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    getid::test::TempDir dir;
    getid::test::writeFile(dir.path() / "TAKEN-NODE-1.png", "old");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--save", dir.path().string(), "10.200.5.1"});
    const CliRun run = cli(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, withField(okLine("10.200.5.1", "TAKEN-NODE-1"), dir.path().generic_string() + "/" + c.lastField));
    EXPECT_EQ(getid::test::readFile(dir.path() / "TAKEN-NODE-1.png"), c.contentAfter);
  }
  getid::test::TempDir dir;
  getid::test::writeFile(dir.path() / "TAKEN-NODE-1.png", "old");
  const CliRun json = cli({"--json", "--skip-existing", "--save", dir.path().string(), "10.200.5.1"});
  EXPECT_TRUE(json.out.ends_with(",\"png\":\"" + dir.path().generic_string() + "/TAKEN-NODE-1.png\",\"pngKept\":true}\n"))
      << json.out;
}

TEST_F(CliEndToEnd, AFailedSaveKeepsWhatTheDeviceAnswered) {
  getid::test::TempDir dir;
  const auto one = device("10.200.5.1", "KEPT-NODE-ID");
  getid::test::writeFile(dir.path() / "file", "in the way");
  const std::string blocked = (dir.path() / "file" / "sub").string();
  const std::string saveError =
      "create folder " + (dir.path() / "file" / "sub").generic_string() + ": Not a directory";

  const CliRun text = cli({"--save", blocked, "10.200.5.1"});
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_EQ(text.out, withField(okLine("10.200.5.1", "KEPT-NODE-ID"), saveError));

  const CliRun json = cli({"--json", "--save", blocked, "10.200.5.1"});
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_EQ(json.out, "{\"input\":\"10.200.5.1\",\"ok\":true,\"nodeId\":\"KEPT-NODE-ID\",\"oemName\":\"X\","
                      "\"qrText\":\"KEPT-NODE-ID\",\"console\":\"" + consoleLine("10.200.5.1", "KEPT-NODE-ID") +
                      "\",\"consoleUrl\":\"http://10.200.5.1:28889\",\"password\":\"ODE-ID\","
                      "\"png\":null,\"saveError\":\"" + saveError + "\"}\n");
}

TEST_F(CliEndToEnd, PasswordComesFromThePreferencesFile) {
  const fs::path prefs = dataHome() / "dornaly" / "dornaly.getid" / "preferences.json";
  fs::create_directories(prefs.parent_path());
  std::ofstream(prefs) << R"({"signinPassword":"s3cr\"et"})";
  FakeDevice fake("10.200.6.1");
  fake.setScenario(tools::standardDevice("PREF-000001", "X", "s3cr\"et"));

  const CliRun run = cli({"10.200.6.1", "10.200.6.1"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, okLine("10.200.6.1", "PREF-000001") + okLine("10.200.6.1", "PREF-000001"));
  const auto requests = fake.requests();
  ASSERT_GE(requests.size(), 1u);
  EXPECT_EQ(requests.front().body, R"({"password":"s3cr\"et"})");
}

TEST_F(CliEndToEnd, PasswordFileThenEnvironmentThenPreferences) {
  const fs::path prefs = dataHome() / "dornaly" / "dornaly.getid" / "preferences.json";
  fs::create_directories(prefs.parent_path());
  std::ofstream(prefs) << R"({"signinPassword":"from-prefs"})";
  getid::test::TempDir dir;
  getid::test::writeFile(dir.path() / "pw", "from-file\r\n");
  FakeDevice fake("10.200.16.1");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> environment;
    const char* password;
  };
  const std::vector<Case> cases = {
      {"file", {"--password-file", (dir.path() / "pw").string()}, {}, "from-file"},
      {"file over environment", {"--password-file=" + (dir.path() / "pw").string()}, {"GETID_PASSWORD=from-env"},
       "from-file"},
      {"environment over preferences", {}, {"GETID_PASSWORD=from-env"}, "from-env"},
      {"preferences", {}, {}, "from-prefs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.setScenario(tools::standardDevice("PW-000001", "X", c.password));
    CliInvocation invocation;
    invocation.args = c.options;
    invocation.args.push_back("10.200.16.1");
    invocation.extraEnvironment = c.environment;
    const CliRun run = cli(invocation);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out, okLine("10.200.16.1", "PW-000001"));
  }
  EXPECT_EQ(fake.requests().front().body, R"({"password":"from-file"})");
}

TEST_F(CliEndToEnd, QrWritesTheLabelWithoutAnyDevice) {
  getid::test::TempDir dir;
  const fs::path out = dir.path() / "label.png";
  const CliRun run = cli({"--qr", "LABEL-ID-42", "--out", out.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(getid::test::readFile(out), *encodePngBytes(renderQrImage(*makeQrSymbol("LABEL-ID-42"))));

  const CliRun empty = cli({"--qr", "", "--out", (dir.path() / "empty.png").string()});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_EQ(empty.err, "Failed to generate QR code: no data to encode\n");
  EXPECT_FALSE(fs::exists(dir.path() / "empty.png"));
}

TEST_F(CliEndToEnd, UsageErrorsExitTwoBeforeAnyLookup) {
  FakeDevice watched("10.200.7.1");
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"no arguments", {}},
      {"--jobs 0", {"--jobs", "0", "10.200.7.1"}},
      {"--jobs 257", {"--jobs", "257", "10.200.7.1"}},
      {"a /8 range", {"10.200.7.1", "10.0.0.0/8"}},
      {"a public range", {"10.200.7.1", "8.8.8.0/30"}},
      {"unknown option", {"--all", "10.200.7.1"}},
      {"--qr without --out", {"--qr", "X"}},
      {"--out without --qr", {"--out", "x.png", "10.200.7.1"}},
      {"--qr with an address", {"--qr", "X", "--out", "x.png", "10.200.7.1"}},
      {"standard input twice", {"-", "10.200.7.1", "-"}},
      {"a dash range backwards", {"10.200.7.9-10.200.7.1"}},
      {"a list with a public address", {"10.200.7.1,8.8.8.8"}},
      {"a list over 65536 addresses", {"10.200.0.0/16,10.200.7.0/29"}},
      {"an IPv6 dash range across a /64", {"fd00::1-fd00:0:0:1::1"}},
      {"an IPv6 range over 65536 addresses", {"fd00::/111"}},
      {"a malformed range", {"10.200.7.0/33"}},
      {"--jobs with a leading zero", {"--jobs", "08", "10.200.7.1"}},
      {"--save without a folder", {"10.200.7.1", "--save"}},
      {"--timeout below a tenth", {"--timeout", "0.05", "10.200.7.1"}},
      {"--timeout not a number", {"--timeout=soon", "10.200.7.1"}},
      {"--format unknown", {"--format", "xml", "10.200.7.1"}},
      {"--json against --format csv", {"--json", "--format", "csv", "10.200.7.1"}},
      {"--overwrite without --save", {"--overwrite", "10.200.7.1"}},
      {"a password on the command line", {"--password", "secret", "10.200.7.1"}},
      {"a password file that is missing", {"--password-file", "/nonexistent/pw", "10.200.7.1"}},
      {"--overwrite with --skip-existing", {"--save", "d", "--overwrite", "--skip-existing", "10.200.7.1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = cli(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("getid-cli: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("usage: getid-cli"), std::string::npos) << run.err;
  }
  EXPECT_EQ(watched.connectionsAccepted(), 0u);

  const CliRun help = cli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: getid-cli [OPTION]... [--] ADDRESS|RANGE|- ..."),
            std::string::npos);
  const CliRun version = cli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("getid-cli ") + kVersion + "\n");
}

TEST_F(CliEndToEnd, StandardInputLinesAreAddressesOnlyInTheirPlace) {
  const auto fake = device("10.200.12.1", "STDIN-000001");
  const CliRun run = cli({"10.200.12.1", "-", "10.200.12.3/31"},
                         "# sites\r\n\n10.200.12.0/30\r\n 10.200.12.1 \n  \n  # spare\n");
  EXPECT_EQ(run.exitCode, 1);
  const auto got = lines(run.out);
  ASSERT_EQ(got.size(), 5u) << run.out;
  EXPECT_EQ(got[0], okLine("10.200.12.1", "STDIN-000001"));
  // Blank lines and comments are skipped, not failures.
  EXPECT_EQ(got[1], "10.200.12.0/30\tInvalid IP address\n");  // no range expansion from a file
  // The input as given, the address trimmed for the lookup and the console line.
  EXPECT_EQ(got[2], " 10.200.12.1 \tSTDIN-000001\tSTDIN-000001\t" + consoleLine("10.200.12.1", "STDIN-000001") + "\n");
  EXPECT_EQ(got[3].rfind("10.200.12.2\tFailed to get ID: ", 0), 0u) << got[3];
  EXPECT_EQ(got[4].rfind("10.200.12.3\tFailed to get ID: ", 0), 0u) << got[4];
  // The range with host bits set is read as its network, and standard error says so.
  EXPECT_EQ(run.err.rfind("getid-cli: note: 10.200.12.3/31 has host bits set: taken as 10.200.12.2/31\n", 0), 0u)
      << run.err;
  EXPECT_TRUE(isSummary(run.err.substr(run.err.find('\n') + 1), "2 found, 1 failed, 2 no answer in ")) << run.err;
}

TEST_F(CliEndToEnd, AFailedWriteOfTheResultsExitsOne) {
  const auto fake = device("10.200.13.1", "FULL-000001");
  const std::string command = "HOME=" + dataHome().parent_path().string() + " XDG_DATA_HOME=" +
                              dataHome().string() + " " GETID_CLI_PATH " 10.200.13.1 2>&1 >/dev/full";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string err;
  char buffer[512];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) err.append(buffer, n);
  const int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::size_t summaryEnd = err.find('\n') + 1;
  EXPECT_TRUE(isSummary(err.substr(0, summaryEnd), "1 found, 0 failed, 0 no answer in ")) << err;
  EXPECT_EQ(err.substr(summaryEnd), "getid-cli: writing the results to standard output failed\n");
  EXPECT_EQ(fake->requests().size(), 2u);  // the lookup itself succeeded
}

TEST_F(CliEndToEnd, AwkwardNodeIdsAndInputBytesKeepOneValidLinePerInput) {
  const auto odd = device("10.200.9.1", "TAB\tLF\nQ\"-123456");
  const std::string consoleText = "[web console]: http://10.200.9.1:28889  [password]:123456";

  const CliRun text = cli({"10.200.9.1"});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, "10.200.9.1\tTAB\\tLF\\nQ\"-123456\tTAB\\tLF\\nQ\"-123456\t" + consoleText + "\n");

  const CliRun json = cli({"--json", "-"}, "10.200.9.1\n\xff\xfe" "10.200.9.1\n");
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_EQ(json.out,
            "{\"input\":\"10.200.9.1\",\"ok\":true,\"nodeId\":\"TAB\\tLF\\nQ\\\"-123456\",\"oemName\":\"X\","
            "\"qrText\":\"TAB\\tLF\\nQ\\\"-123456\",\"console\":\"" + consoleText +
            "\",\"consoleUrl\":\"http://10.200.9.1:28889\",\"password\":\"123456\",\"png\":null}\n"
            "{\"input\":\"\\udcff\\udcfe10.200.9.1\",\"ok\":false,\"message\":\"Invalid IP address\"}\n");
}

TEST_F(CliEndToEnd, ProgressLineOnlyOnATerminalThenTheSummary) {
  const auto a = device("10.200.8.1", "PROG-000001");
  CliRun run = cli({"10.200.8.1", "8.8.8.8", "10.200.8.2"}, {}, true);
  EXPECT_EQ(run.exitCode, 1);
  // The terminal writes each line feed as CR LF.
  ASSERT_TRUE(run.err.ends_with("\r\n")) << run.err;
  run.err.erase(run.err.size() - 2, 1);
  EXPECT_NE(run.err.find("\r3/3 done, 1 found, 2 failed, "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("/s"), std::string::npos) << run.err;  // no rate
  // The line is blanked (carriage return, blanks, carriage return), then the summary follows.
  const std::size_t summary = run.err.rfind('\r') + 1;
  EXPECT_TRUE(isSummary(run.err.substr(summary), "1 found, 1 failed, 1 no answer in ")) << run.err;
  const std::size_t blankStart = run.err.rfind('\r', summary - 2);
  ASSERT_NE(blankStart, std::string::npos);
  EXPECT_EQ(run.err.substr(blankStart, summary - blankStart),
            "\r" + std::string(summary - blankStart - 2, ' ') + "\r");
  EXPECT_EQ(lines(run.out).size(), 3u);

  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal);
    const CliRun quiet = cli({"--quiet", "10.200.8.1", "8.8.8.8"}, {}, terminal);
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(lines(quiet.out).size(), 2u);
  }
}

}  // namespace
}  // namespace getid::cli
