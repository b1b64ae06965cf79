// Private device addresses as the window passes them, inside the test network namespace where
// 10.200.0.0/16 and fd00::/64 are local and nothing can leave.
#include "client_test_helpers.h"

namespace getid::test {
namespace {

using device::getId;

class PrivateAddresses : public ClientTest {
 protected:
  void SetUp() override { ASSERT_TRUE(inTestNetns()) << "must run inside support/run_in_netns"; }
};

TEST_F(PrivateAddresses, DeviceIsReachedAtItsAddressOnPort28889) {
  struct Case {
    const char* name;
    std::string address;
  };
  const Case cases[] = {
      {"IPv6 without brackets", "fd00::1"},
      {"IPv6 with more groups", "fd00::a:5"},
      {"IPv4", "10.200.3.7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device(c.address);
    device.setScenario(byPath({{"/api/signin", signinOk({{"Set-Cookie", "sid=A1"}})},
                               {"/api/node/info", jsonResponse(kNodeInfoJson)}}));

    const auto result = getId(c.address);

    ASSERT_TRUE(result) << messageOf(result);
    EXPECT_EQ(result->nodeId, "N1");
    const auto requests = device.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string host = c.address + ":28889";
    EXPECT_EQ(requests[0].raw, expectedSignin(host, R"({"password":"870293"})"));
    EXPECT_EQ(requests[1].raw, expectedNodeInfo(host, "sid=A1"));
  }
}

TEST_F(PrivateAddresses, PoolKeepsAtMostOneHundredIdleConnectionsInAll) {
  // 101 devices, one lookup each: every lookup leaves its one connection idle, and the 101st
  // pushes out the oldest. Device 0 then needs a new connection; the others' are reused.
  constexpr int kDevices = 101;
  std::vector<std::unique_ptr<FakeDevice>> devices;
  for (int i = 0; i < kDevices; ++i)
    devices.push_back(std::make_unique<FakeDevice>("10.200.7." + std::to_string(i + 1)));
  for (const auto& device : devices) {
    const auto result = getId(device->address());
    ASSERT_TRUE(result) << device->address() << ": " << messageOf(result);
  }
  for (const auto& device : devices) ASSERT_EQ(device->connectionsAccepted(), 1u) << device->address();

  for (const int i : {kDevices - 1, 1, 0}) {
    const auto result = getId(devices[i]->address());
    ASSERT_TRUE(result) << messageOf(result);
  }

  EXPECT_EQ(devices[kDevices - 1]->connectionsAccepted(), 1u) << "the newest stayed";
  EXPECT_EQ(devices[1]->connectionsAccepted(), 1u) << "the second oldest stayed";
  EXPECT_EQ(devices[0]->connectionsAccepted(), 2u) << "the oldest was closed for the 101st";
}

TEST_F(PrivateAddresses, NothingListeningIsReportedWithTheSigninUrl) {
  const auto start = Clock::now();
  const auto result = getId("fd00::9");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(messageOf(result), R"(Post "http://fd00::9:28889/api/signin": connect: connection refused)");
}

}  // namespace
}  // namespace getid::test
