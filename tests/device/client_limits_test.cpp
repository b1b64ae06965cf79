// Time limits: 2 seconds for the whole sign-in chain, the node-information bound for its head and
// body. Margins are generous; the bounds, not the speed, are under test.
#include "client_test_helpers.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <thread>

namespace getid::test {
namespace {

using device::getId;
using Limits = ClientTest;
using namespace std::chrono_literals;

const std::string kAwaitingHead =
    ": deadline exceeded (time limit of the client exceeded while awaiting response headers)";
const std::string kReadingBody =
    ": deadline exceeded (time limit of the client exceeded while reading the response body)";

Reply silent() {
  Reply reply;
  reply.silent = true;
  return reply;
}

Reply delayed(Reply reply, std::chrono::milliseconds delay) {
  reply.delay = delay;
  return reply;
}

TEST_F(Limits, SigninChainFailsAfterTwoSeconds) {
  struct Case {
    const char* name;
    std::map<std::string, Reply> replies;
    std::string failedPath;  // the request that was waiting; empty: any of the chain
  };
  Reply dripped = response("HTTP/1.1 200 OK", {{"X-Slow", std::string(100, 's')}}, "");
  dripped.dripInterval = 50ms;
  std::map<std::string, Reply> slowChain;
  slowChain["/api/signin"] = delayed(response("HTTP/1.1 302 Found", {{"Location", "/r"}}, ""), 400ms);
  slowChain["/r"] = delayed(response("HTTP/1.1 307 Temporary Redirect", {{"Location", "/r"}}, ""), 400ms);
  const Case cases[] = {
      {"device never answers", {{"/api/signin", silent()}}, "/api/signin"},
      {"head arrives too slowly", {{"/api/signin", dripped}}, "/api/signin"},
      {"redirects add up", slowChain, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device(address_);
    device.setScenario(byPath(c.replies));
    const auto start = Clock::now();

    const auto result = getId(address_);

    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, 1900ms);
    EXPECT_LT(elapsed, 4s);
    const std::string message = messageOf(result);
    const std::string prefix = "Post \"http://" + address_ + ":28889" + c.failedPath;
    EXPECT_TRUE(message.starts_with(prefix)) << message;
    EXPECT_TRUE(message.ends_with("\"" + kAwaitingHead)) << message;
  }
}

#ifndef _WIN32
// A listener whose accept queue is full: further SYNs are dropped, so a connect never completes.
class UnansweredConnects {
 public:
  UnansweredConnects(const std::string& address, unsigned short port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    EXPECT_EQ(listen(listener_, 0), 0);
    for (int& filler : fillers_) {
      filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(filler, reinterpret_cast<sockaddr*>(&at), sizeof at);
    }
    std::this_thread::sleep_for(100ms);
  }
  ~UnansweredConnects() {
    for (const int filler : fillers_) close(filler);
    close(listener_);
  }

 private:
  int listener_ = socket(AF_INET, SOCK_STREAM, 0);
  int fillers_[3] = {};
};

TEST_F(Limits, SigninLimitCoversConnectingToARedirectTarget) {
  UnansweredConnects hanging(address_, 28890);
  const std::string target = "http://" + address_ + ":28890/next";
  FakeDevice device(address_);
  device.setScenario(byPath({{"/api/signin", response("HTTP/1.1 302 Found", {{"Location", target}}, "")}}));
  const auto start = Clock::now();

  const auto result = getId(address_);

  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, 1900ms);
  EXPECT_LT(elapsed, 4s);
  EXPECT_EQ(messageOf(result), "Post \"" + target + "\"" + kAwaitingHead);
}

TEST_F(Limits, ConnectingGivesUpAfterThirtySeconds) {
  // The lookup's own limits (2 s, 10 s) come first by default; a longer one lets the connect
  // limit show. The kernel would keep retrying the SYN for about two minutes.
  UnansweredConnects hanging(address_, 28889);
  device::GetIdOptions options;
  options.signinLimit = 60s;
  const auto start = Clock::now();

  const auto result = getId(address_, options);

  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, 29500ms);
  EXPECT_LT(elapsed, 40s);
  EXPECT_EQ(messageOf(result),
            "Post \"http://" + address_ + ":28889/api/signin\": connect: no answer within 30 seconds");
}
#endif

TEST_F(Limits, EachRequestHasItsOwnLimit) {
  // 1.2 s for the sign-in and 1.5 s for the node information: over 2 s together, within each.
  FakeDevice device(address_);
  device.setScenario(byPath({{"/api/signin", delayed(signinOk(), 1200ms)},
                             {"/api/node/info", delayed(jsonResponse(kNodeInfoJson), 1500ms)}}));

  const auto result = getId(address_);

  ASSERT_TRUE(result) << messageOf(result);
  EXPECT_EQ(result->nodeId, "N1");
}

TEST_F(Limits, NodeInfoBoundCoversHeadAndBody) {
  struct Case {
    const char* name;
    Reply nodeInfo;
    std::string note;
  };
  Reply endlessBody = response("HTTP/1.1 200 OK", {}, "", false);
  endlessBody.dripInterval = 20ms;
  endlessBody.more = [] { return std::optional<std::string>(" "); };
  const Case cases[] = {
      {"no head", silent(), kAwaitingHead},
      {"body without end", endlessBody, kReadingBody},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device(address_);
    device.setScenario(byPath({{"/api/signin", signinOk()}, {"/api/node/info", c.nodeInfo}}));
    device::GetIdOptions options;
    options.nodeInfoLimit = 1500ms;
    const auto start = Clock::now();

    const auto result = getId(address_, options);

    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, 1400ms);
    EXPECT_LT(elapsed, 4s);
    EXPECT_EQ(messageOf(result), "Get \"http://" + address_ + ":28889/api/node/info\"" + c.note);
  }
}

}  // namespace
}  // namespace getid::test
