// The fake device on the private test addresses, inside the test network namespace: the
// addresses a window or CLI test looks up, since both refuse loopback.
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include "fake_device.h"
#include "test_support.h"

namespace getid::tools {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

std::string exchange(const FakeDevice& device, const std::string& request) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(asio::ip::make_address(device.address()), device.port()));
  asio::write(socket, asio::buffer(request));
  std::string reply;
  boost::system::error_code ec;
  asio::read(socket, asio::dynamic_buffer(reply), ec);  // until the device closes
  return reply;
}

TEST(FakeDeviceNetns, ServesOnPrivateIpv4AndIpv6Addresses) {
  ASSERT_TRUE(test::inTestNetns()) << "must run inside support/run_in_netns";
  struct Case {
    const char* address;
    const char* baseUrl;
  };
  const std::vector<Case> cases{{"10.200.0.1", "http://10.200.0.1:28889"},
                                {"10.200.3.4", "http://10.200.3.4:28889"},
                                {"fd00::1", "http://fd00::1:28889"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    FakeDevice device(c.address);
    EXPECT_EQ(device.baseUrl(), c.baseUrl);
    const std::string reply = exchange(
        device, "GET /api/node/info HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 401 Unauthorized\r\n")) << reply;
    ASSERT_EQ(device.requests().size(), 1u);
    EXPECT_EQ(device.requests()[0].connection, 0);
  }
}

}  // namespace
}  // namespace getid::tools
