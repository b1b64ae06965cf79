// getid-cli --discover inside the test's own network namespace, where lo is the only interface.
#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "fake_device.h"
#include "qr_text.h"
#include "test_support.h"

namespace getid::cli {
namespace {

using test::CliRun;
using tools::FakeDevice;

// The network namespace a process is in, as its /proc link names it; empty when unreadable.
std::string networkNamespaceOf(const std::string& pid) {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/" + pid + "/ns/net", ec).string();
}

// --discover looks up the private networks of every interface it sees: run anywhere but in a
// namespace of this test's own, holding lo alone, it would send to the machine's real networks.
testing::AssertionResult aloneOnLoopback() {
  if (!getid::test::inTestNetns()) return testing::AssertionFailure() << "GETID_IN_NETNS=1 is not set";
  const std::string own = networkNamespaceOf("self");
  const std::string parent = networkNamespaceOf(std::to_string(::getppid()));
  if (own.empty() || parent.empty() || own == parent)
    return testing::AssertionFailure() << "not in a network namespace apart from the parent's (" << own << ")";
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return testing::AssertionFailure() << "getifaddrs failed";
  std::set<std::string> names;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) names.insert(entry->ifa_name);
  ::freeifaddrs(list);
  std::ifstream dev("/proc/net/dev");
  std::string line;
  for (int skip = 0; skip < 2; ++skip) std::getline(dev, line);  // the two header lines
  while (std::getline(dev, line)) names.insert(line.substr(line.find_first_not_of(' '), line.find(':') - line.find_first_not_of(' ')));
  if (names != std::set<std::string>{"lo"}) {
    std::string seen;
    for (const auto& name : names) seen += " " + name;
    return testing::AssertionFailure() << "interfaces other than lo:" << seen;
  }
  return testing::AssertionSuccess();
}

void ip(const std::string& arguments) {
  ASSERT_EQ(std::system(("ip " + arguments).c_str()), 0) << "ip " << arguments;
}

// Every address from first to last, both included.
std::set<std::string> span(std::uint32_t first, std::uint32_t last) {
  std::set<std::string> out;
  for (std::uint32_t n = first; n <= last; ++n)
    out.insert(std::to_string(n >> 24) + "." + std::to_string(n >> 16 & 255) + "." + std::to_string(n >> 8 & 255) + "." +
               std::to_string(n & 255));
  return out;
}

constexpr std::uint32_t address(unsigned a, unsigned b, unsigned c, unsigned d) { return a << 24 | b << 16 | c << 8 | d; }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::unique_ptr<FakeDevice> device(const std::string& at, const std::string& nodeId) {
  auto fake = std::make_unique<FakeDevice>(at);
  fake->setScenario(tools::standardDevice(nodeId, "X"));
  return fake;
}

class CliDiscover : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(aloneOnLoopback());
    // A second network, local as a whole like the namespace's 10.200.0.0/16, so every address
    // of it without a device refuses at once.
    ip("addr add 10.201.0.1/24 dev lo");
    ip("route replace local 10.201.0.0/24 dev lo table local");
  }

  CliRun cli(std::vector<std::string> args) {
    return test::runCli(test::CliInvocation{std::move(args), {},
                                            {"HOME=" + home_.path().string(),
                                             "XDG_DATA_HOME=" + (home_.path() / "share").string()}});
  }

 private:
  getid::test::TempDir home_;
};

std::string okLine(const std::string& at, const std::string& nodeId) {
  return at + "\t" + nodeId + "\t" + nodeId + "\t" + consoleLine(at, nodeId);
}

TEST_F(CliDiscover, LooksUpEachNetworkOfTheInterfacesWithinTheBound) {
  const auto inSmall = device("10.201.0.77", "DISC-SMALL-01");
  const auto inBlock = device("10.200.2.9", "DISC-BLOCK-01");
  const auto beyondBlock = device("10.200.9.9", "DISC-WIDE-001");
  struct Case {
    const char* name;
    std::vector<std::string> bound;
    std::set<std::string> addresses;
    std::vector<std::string> found;
    std::string firstNote;
  };
  std::set<std::string> block22 = span(address(10, 200, 0, 1), address(10, 200, 3, 254));
  std::set<std::string> block20 = span(address(10, 200, 0, 1), address(10, 200, 15, 254));
  const std::set<std::string> small = span(address(10, 201, 0, 1), address(10, 201, 0, 254));
  block22.insert(small.begin(), small.end());
  block20.insert(small.begin(), small.end());
  const std::vector<Case> cases = {
      {"the /22 around 10.200.0.1", {}, block22,
       {okLine("10.200.2.9", "DISC-BLOCK-01"), okLine("10.201.0.77", "DISC-SMALL-01")},
       "getid-cli: note: --discover: 10.200.0.0/22 on lo (around 10.200.0.1 of 10.200.0.0/16; --max allows more)"},
      {"--max 20", {"--max", "20"}, block20,
       {okLine("10.200.2.9", "DISC-BLOCK-01"), okLine("10.200.9.9", "DISC-WIDE-001"),
        okLine("10.201.0.77", "DISC-SMALL-01")},
       "getid-cli: note: --discover: 10.200.0.0/20 on lo (around 10.200.0.1 of 10.200.0.0/16; --max allows more)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--discover", "--jobs", "64", "--format", "csv"};
    args.insert(args.end(), c.bound.begin(), c.bound.end());
    const CliRun csv = cli(args);
    EXPECT_EQ(csv.exitCode, 1);  // every address without a device failed
    const auto rows = lines(csv.out);
    ASSERT_FALSE(rows.empty());
    std::set<std::string> looked;
    for (std::size_t i = 1; i < rows.size(); ++i) looked.insert(rows[i].substr(0, rows[i].find(',')));
    EXPECT_EQ(rows.size() - 1, c.addresses.size());
    EXPECT_EQ(looked, c.addresses);
    EXPECT_EQ(lines(csv.err).at(0), c.firstNote);
    EXPECT_EQ(lines(csv.err).at(1), "getid-cli: note: --discover: 10.201.0.0/24 on lo");

    args = {"--discover", "--jobs", "64", "--found-only", "--quiet"};
    args.insert(args.end(), c.bound.begin(), c.bound.end());
    const CliRun found = cli(args);
    EXPECT_EQ(found.exitCode, 0) << found.err;
    EXPECT_EQ(lines(found.out), c.found);
    EXPECT_EQ(found.err, "");
  }
  // Only --max 20 reached it, once per run.
  EXPECT_EQ(beyondBlock->requests().size(), 4u);
}

TEST_F(CliDiscover, NoPrivateNetworkIsAFailureWithNothingSent) {
  ip("addr del 10.200.0.1/16 dev lo");
  ip("addr del 10.201.0.1/24 dev lo");
  ip("addr add 203.0.113.5/24 dev lo");
  ip("addr add 169.254.7.7/16 dev lo");
  const CliRun run = cli({"--discover"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "getid-cli: --discover: no interface is on a private IPv4 network\n");
}

TEST_F(CliDiscover, WrongValuesAreUsageErrorsBeforeAnyLookup) {
  FakeDevice watched("10.200.0.5");
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  const std::vector<Case> cases = {
      {{"--discover", "--max", "8"}, "getid-cli: --max: '8' is not a prefix length from 16 to 32"},
      {{"--discover", "--max=33"}, "getid-cli: --max: '33' is not a prefix length from 16 to 32"},
      {{"--discover", "--max", "x"}, "getid-cli: --max: 'x' is not a prefix length from 16 to 32"},
      {{"--max", "20", "10.200.0.5"}, "getid-cli: --max needs --discover"},
      {{"--discover", "10.200.0.5"}, "getid-cli: --discover takes no addresses"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstLine);
    const CliRun run = cli(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(lines(run.err).at(0), c.firstLine);
  }
  EXPECT_EQ(watched.connectionsAccepted(), 0u);
}

}  // namespace
}  // namespace getid::cli
