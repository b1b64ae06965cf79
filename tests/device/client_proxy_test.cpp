// Proxies from the environment. The client reads the variables once, at the first request of the
// process, and every TEST here runs in a process of its own: each sets its variables first.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <thread>

#include "client_test_helpers.h"
#include "trusted_ca.h"

extern char** environ;

namespace getid::test {
namespace {

using device::getId;
using namespace std::chrono_literals;

// Sets the proxy variables of this process, all others of them unset.
class ProxyEnvironment {
 public:
  ProxyEnvironment(std::map<std::string, std::string> values) {
    for (const char* name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "NO_PROXY",
                             "no_proxy", "ALL_PROXY", "all_proxy"}) {
      const auto found = values.find(name);
      vars_.push_back(std::make_unique<ScopedEnv>(
          name, found == values.end() ? std::nullopt : std::optional<std::string>(found->second)));
    }
  }

 private:
  std::vector<std::unique_ptr<ScopedEnv>> vars_;
};

class Proxy : public ClientTest {
 protected:
  tools::Scenario device_ = byPath({{"/api/signin", signinOk({{"Set-Cookie", "sid=A1; Path=/"}})},
                                    {"/api/node/info", jsonResponse(kNodeInfoJson)}});
  const std::string proxyAddress_ = uniqueLoopback(1);
};

TEST_F(Proxy, BothRequestsReachTheProxyWithTheWholeUrl) {
  ProxyEnvironment env({{"HTTP_PROXY", "http://" + proxyAddress_ + ":3128"}, {"NO_PROXY", ""}});
  FakeDevice proxy(proxyAddress_, 3128);
  proxy.setScenario(device_);

  const auto result = getId(address_);

  ASSERT_TRUE(result) << messageOf(result);
  const auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string host = address_ + ":28889";
  EXPECT_EQ(requests[0].raw, "POST http://" + host + "/api/signin HTTP/1.1\r\nHost: " + host +
                                 "\r\nUser-Agent: " + kUserAgent +
                                 "\r\nContent-Length: 21\r\nContent-Type: application/json\r\n"
                                 "Accept-Encoding: gzip\r\n\r\n{\"password\":\"870293\"}");
  EXPECT_EQ(requests[1].raw, "GET http://" + host + "/api/node/info HTTP/1.1\r\nHost: " + host +
                                 "\r\nUser-Agent: " + kUserAgent +
                                 "\r\nCookie: sid=A1\r\nAccept-Encoding: gzip\r\n\r\n");
}

TEST_F(Proxy, LowerCaseVariableWithoutSchemeCounts) {
  ProxyEnvironment env({{"http_proxy", proxyAddress_ + ":3128"}});
  FakeDevice proxy(proxyAddress_, 3128);
  proxy.setScenario(device_);

  ASSERT_TRUE(getId(address_));

  EXPECT_EQ(proxy.requests().size(), 2u);
}

TEST_F(Proxy, NoProxyRangeInAListGoesDirect) {
  ProxyEnvironment env({{"HTTP_PROXY", "http://" + proxyAddress_ + ":3128"},
                        {"NO_PROXY", "device.example, 127.0.0.0/8"}});
  FakeDevice proxy(proxyAddress_, 3128);
  FakeDevice device(address_);
  device.setScenario(device_);

  ASSERT_TRUE(getId(address_));

  EXPECT_EQ(device.requests().size(), 2u);
  EXPECT_EQ(proxy.requests().size(), 0u);
}

TEST_F(Proxy, NoProxyRangeWithTheDevicePortGoesDirect) {
  ProxyEnvironment env({{"HTTP_PROXY", "http://" + proxyAddress_ + ":3128"},
                        {"NO_PROXY", "[fd00::]/64:28889, 127.0.0.0/8:28889"}});
  FakeDevice proxy(proxyAddress_, 3128);
  FakeDevice device(address_);
  device.setScenario(device_);

  ASSERT_TRUE(getId(address_));

  EXPECT_EQ(device.requests().size(), 2u);
  EXPECT_EQ(proxy.requests().size(), 0u);
}

TEST_F(Proxy, NoProxyRangeWithAnotherPortLeavesTheProxy) {
  ProxyEnvironment env({{"HTTP_PROXY", "http://" + proxyAddress_ + ":3128"},
                        {"NO_PROXY", "127.0.0.0/8:80"}});
  FakeDevice proxy(proxyAddress_, 3128);
  proxy.setScenario(device_);

  ASSERT_TRUE(getId(address_));

  EXPECT_EQ(proxy.requests().size(), 2u);
}

TEST_F(Proxy, NoProxyAsteriskInLowerCaseGoesDirect) {
  ProxyEnvironment env({{"HTTP_PROXY", "http://" + proxyAddress_ + ":3128"}, {"no_proxy", "*"}});
  FakeDevice proxy(proxyAddress_, 3128);
  FakeDevice device(address_);
  device.setScenario(device_);

  ASSERT_TRUE(getId(address_));

  EXPECT_EQ(device.requests().size(), 2u);
  EXPECT_EQ(proxy.requests().size(), 0u);
}

TEST_F(Proxy, VariablesAreReadOnceAtTheFirstRequest) {
  FakeDevice device(address_);
  device.setScenario(device_);
  {
    ProxyEnvironment none({});
    ASSERT_TRUE(getId(address_));
  }
  ProxyEnvironment later({{"HTTP_PROXY", "http://" + proxyAddress_ + ":3128"}});
  FakeDevice proxy(proxyAddress_, 3128);

  ASSERT_TRUE(getId(address_));

  EXPECT_EQ(proxy.requests().size(), 0u);
  EXPECT_EQ(device.requests().size(), 4u);
}

// Proxy values the client cannot use fail the requests they apply to, naming the value; the
// device is not reached behind the user's back. One variable setting per process, so one TEST
// each.
TEST_F(Proxy, UnparsableProxyValueFailsTheLookupWithItsReason) {
  ProxyEnvironment env({{"HTTP_PROXY", "http://" + proxyAddress_ + ":99999"}});
  FakeDevice device(address_);
  device.setScenario(device_);

  EXPECT_EQ(messageOf(getId(address_)),
            "Post \"http://" + address_ + ":28889/api/signin\": invalid proxy address \"http://" +
                proxyAddress_ + ":99999\": invalid port \":99999\" after host");
  EXPECT_TRUE(device.requests().empty());
}

TEST_F(Proxy, HttpsProxyIsNeverSpokenToInPlainText) {
  ProxyEnvironment env({{"HTTP_PROXY", "https://" + proxyAddress_ + ":3129"}});
  FakeDevice proxy(proxyAddress_, 3129);
  proxy.setScenario(device_);
  FakeDevice device(address_);
  device.setScenario(device_);

  EXPECT_EQ(messageOf(getId(address_)),
            "Post \"http://" + address_ + ":28889/api/signin\": invalid proxy address \"https://" +
                proxyAddress_ + ":3129\": unsupported proxy scheme \"https\"");
  EXPECT_EQ(proxy.connectionsAccepted(), 0u);
  EXPECT_TRUE(device.requests().empty());
}

TEST_F(Proxy, UnusableProxyValueDoesNotMatterForADeviceInNoProxy) {
  ProxyEnvironment env({{"HTTP_PROXY", "https://" + proxyAddress_ + ":3129"}, {"NO_PROXY", address_}});
  FakeDevice device(address_);
  device.setScenario(device_);

  const auto result = getId(address_);

  ASSERT_TRUE(result) << messageOf(result);
  EXPECT_EQ(device.requests().size(), 2u);
}

TEST_F(Proxy, CredentialsInTheProxyValueAreNeverSent) {
  // No proxy authentication: a proxy that demands it refuses, and its status text is the message.
  ProxyEnvironment env({{"HTTP_PROXY", "http://getid-user:Pw-proxy-77@" + proxyAddress_ + ":3128"}});
  FakeDevice proxy(proxyAddress_, 3128);
  proxy.setScenario([](const tools::RecordedRequest&) {
    return response("HTTP/1.1 407 Proxy Authentication Required",
                    {{"Proxy-Authenticate", "Basic realm=\"p\""}}, "");
  });

  EXPECT_EQ(messageOf(getId(address_)), "407 Proxy Authentication Required");
  const auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].field("Proxy-Authorization"));
  EXPECT_EQ(requests[0].raw.find("getid-user"), std::string::npos) << requests[0].raw;
  EXPECT_EQ(requests[0].raw.find("Pw-proxy-77"), std::string::npos) << requests[0].raw;
}

// A real proxy: Debian's tinyproxy on a loopback address, in the foreground, killed at the end.
class Tinyproxy {
 public:
  Tinyproxy(const std::filesystem::path& dir, const std::string& address, unsigned short port)
      : log_(dir / "tinyproxy.log") {
    const auto config = dir / "tinyproxy.conf";
    std::ofstream(config) << "Port " << port << "\nListen " << address
                          << "\nTimeout 30\nMaxClients 20\nAllow 127.0.0.0/8\nLogLevel Connect\n"
                          << "LogFile \"" << log_.string() << "\"\n";
    const std::string conf = config.string();
    const char* argv[] = {"tinyproxy", "-d", "-c", conf.c_str(), nullptr};
    if (posix_spawnp(&pid_, "tinyproxy", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = 0;
    ready_ = pid_ != 0 && waitForPort(address, port);
  }
  ~Tinyproxy() {
    if (pid_ == 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  bool ready() const { return ready_; }
  std::string log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  bool waitForPort(const std::string& address, unsigned short port) {
    namespace asio = boost::asio;
    asio::io_context io;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(address), port);
    for (auto until = Clock::now() + 10s; Clock::now() < until;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return false;
      }
      asio::ip::tcp::socket socket(io);
      boost::system::error_code ec;
      socket.connect(endpoint, ec);
      if (!ec) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  std::filesystem::path log_;
  pid_t pid_ = 0;
  bool ready_ = false;
};

TEST_F(Proxy, ThroughTinyproxy) {
  TempDir dir;
  const std::string proxyAddress = uniqueLoopback(2);
  Tinyproxy tinyproxy(dir.path(), proxyAddress, 8888);
  ASSERT_TRUE(tinyproxy.ready()) << "tinyproxy did not start: " << tinyproxy.log();
  ProxyEnvironment env({{"HTTP_PROXY", "http://" + proxyAddress + ":8888"}});
  FakeDevice device(address_);
  device.setScenario(device_);

  const auto result = getId(address_);

  ASSERT_TRUE(result) << messageOf(result);
  EXPECT_EQ(result->nodeId, "N1");
  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_TRUE(request.field("Via")) << "came through the proxy: " << request.raw;
    EXPECT_EQ(request.field("Host").value_or(""), address_ + ":28889");
  }
  EXPECT_EQ(requests[1].field("Cookie").value_or(""), "sid=A1");
}

#if GETID_WITH_TLS  // without TLS, https is refused before any proxy is asked (client_no_tls_test)
TEST_F(Proxy, HttpsAfterARedirectTunnelsThroughTheHttpsProxy) {
  TempDir dir;
  const std::string secureAddress = uniqueLoopback(1);
  const auto files = makeTestCa(dir.path(), secureAddress);
  TrustedCa trust(dir.path() / "ca.pem");
  const std::string proxyAddress = uniqueLoopback(2);
  Tinyproxy tinyproxy(dir.path(), proxyAddress, 8888);
  ASSERT_TRUE(tinyproxy.ready()) << "tinyproxy did not start: " << tinyproxy.log();
  ProxyEnvironment env({{"HTTPS_PROXY", "http://" + proxyAddress + ":8888"}});
  FakeDevice device(address_);
  FakeDevice secure(secureAddress, 28890, files);
  const std::string secureUrl = "https://" + secureAddress + ":28890/api/signin";
  device.setScenario(byPath({{"/api/signin", response("HTTP/1.1 307 Temporary Redirect", {{"Location", secureUrl}}, "")},
                             {"/api/node/info", jsonResponse(kNodeInfoJson)}}));
  secure.setScenario(byPath({{"/api/signin", signinOk()}}));

  const auto result = getId(address_);

  ASSERT_TRUE(result) << messageOf(result);
  ASSERT_EQ(secure.requests().size(), 1u);
  EXPECT_EQ(secure.requests()[0].target, "/api/signin");
  EXPECT_EQ(secure.requests()[0].body, R"({"password":"870293"})");
  EXPECT_NE(tinyproxy.log().find("CONNECT"), std::string::npos) << tinyproxy.log();
  EXPECT_EQ(device.requests().size(), 2u) << "plain http stays direct";
}
#endif

}  // namespace
}  // namespace getid::test
