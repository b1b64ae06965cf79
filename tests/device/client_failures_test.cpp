// How the exchange fails: status texts, broken replies, closed and refused connections, and the
// message forms the window shows after "Failed to get ID: ".
#include "client_test_helpers.h"

namespace getid::test {
namespace {

using device::getId;
using Status = ClientTest;
using Failures = ClientTest;

Reply closeWithout(Reply::Then then, std::string bytes = "") {
  Reply reply;
  reply.bytes = std::move(bytes);
  reply.then = then;
  return reply;
}

// 100 Continue and 103 Early Hints, then `final` on the same connection.
Reply interim(std::string final) {
  Reply reply;
  reply.bytes = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\n" + final;
  return reply;
}

TEST_F(Status, FinalStatusOtherThan200FailsWithTheStatusTextAlone) {
  struct Case {
    const char* name;
    Reply signin, nodeInfo;
    std::string message;      // empty: the lookup succeeds
    std::size_t requests;     // how many the device received
  };
  const Reply info = jsonResponse(kNodeInfoJson);
  const Case cases[] = {
      {"401 with reason", response("HTTP/1.1 401 Unauthorized", {}, ""), info, "401 Unauthorized", 1},
      {"204 alone", response("HTTP/1.1 204", {}, "", false), info, "204", 1},
      {"reason kept verbatim", response("HTTP/1.1 204 All  Quiet here ", {}, "", false), info,
       "204 All  Quiet here ", 1},
      {"blanks after the version", response("HTTP/1.1   200 OK", {}, ""), info, "", 2},
      {"HTTP/1.0 is fine", response("HTTP/1.0 200 OK", {}, ""), info, "", 2},
      {"no phrase of our own", response("HTTP/1.1 599", {}, ""), info, "599", 1},
      {"signed code reads as a number", response("HTTP/1.1 +20 OK", {}, ""), info, "+20 OK", 1},
      {"3xx other than the followed ones", response("HTTP/1.1 300 Multiple Choices", {{"Location", "/x"}}, ""),
       info, "300 Multiple Choices", 1},
      {"302 without Location", response("HTTP/1.1 302 Found", {}, ""), info, "302 Found", 1},
      {"302 with an empty Location", response("HTTP/1.1 302 Found", {{"Location", ""}}, ""), info,
       "302 Found", 1},
      {"interim responses before the final one", interim("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"),
       info, "", 2},
      {"interim responses before a refusal",
       interim("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"), info, "401 Unauthorized", 1},
      {"101 is final", response("HTTP/1.1 101 Switching Protocols", {}, "", false), info,
       "101 Switching Protocols", 1},
      {"node info 404", signinOk(), response("HTTP/1.1 404 Not Found", {}, "nope"), "404 Not Found", 2},
      {"node info 500", signinOk(), response("HTTP/1.1 500 Internal Server Error", {}, ""),
       "500 Internal Server Error", 2},
  };
  FakeDevice device(address_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device.setScenario(byPath({{"/api/signin", c.signin}, {"/api/node/info", c.nodeInfo}}));
    const auto before = device.requests().size();

    const auto result = getId(address_);

    EXPECT_EQ(messageOf(result), c.message.empty() ? "(success)" : c.message);
    EXPECT_EQ(device.requests().size() - before, c.requests);
  }
}

TEST_F(Status, MalformedStatusLinesAreBrokenReplies) {
  struct Case {
    const char* name;
    std::string statusLine;
    std::string cause;
  };
  const Case cases[] = {
      {"negative code", "HTTP/1.1 -20 OK", R"(malformed HTTP status code "-20")"},
      {"code too short", "HTTP/1.1 20 OK", R"(malformed HTTP status code "20")"},
      {"code not a number", "HTTP/1.1 abc OK", R"(malformed HTTP status code "abc")"},
      {"no blank", "HTTP/1.1", R"(malformed HTTP response "HTTP/1.1")"},
      {"version", "HTTQ/1.1 200 OK", R"(malformed HTTP version "HTTQ/1.1")"},
  };
  FakeDevice device(address_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device.setScenario(byPath({{"/api/signin", response(c.statusLine, {}, "")}}));
    EXPECT_EQ(messageOf(getId(address_)),
              "Post \"http://" + address_ + ":28889/api/signin\": " + c.cause);
  }
}

TEST_F(Failures, BrokenConnectionsNameTheMethodAndTheUrl) {
  struct Case {
    const char* name;
    Reply signin, nodeInfo;
    std::string message;  // with {signin} and {info} standing for the quoted URLs
  };
  const Reply info = jsonResponse(kNodeInfoJson);
  std::string hugeLine = "X-Filler: " + std::string(64 * 1024, 'a') + "\r\n";
  Reply hugeHead = closeWithout(Reply::Then::Close, "HTTP/1.1 200 OK\r\n");
  auto sent = std::make_shared<std::size_t>(0);
  hugeHead.more = [hugeLine, sent]() -> std::optional<std::string> {
    if (*sent > (11u << 20)) return std::nullopt;
    *sent += hugeLine.size();
    return hugeLine;
  };
  // The reset comes when the client already waits for the reply: wine (not Windows) reads a
  // reset that arrived before the read as end of stream.
  Reply resetBeforeReplying = closeWithout(Reply::Then::Reset);
  resetBeforeReplying.delay = std::chrono::milliseconds(100);
  const Case cases[] = {
      {"closed before replying", closeWithout(Reply::Then::Close), info, "Post {signin}: EOF"},
      {"reset before replying", resetBeforeReplying, info, "Post {signin}: read: connection reset by peer"},
      {"closed inside the head", closeWithout(Reply::Then::Close, "HTTP/1.1 200 OK\r\nSet-Co"), info,
       "Post {signin}: unexpected EOF"},
      {"field line without colon", closeWithout(Reply::Then::Close, "HTTP/1.1 200 OK\r\nbroken\r\n\r\n"),
       info, "Post {signin}: malformed MIME header line: \"broken\""},
      {"bad Content-Length", response("HTTP/1.1 200 OK", {{"Content-Length", "1x"}}, "", false), info,
       "Post {signin}: bad Content-Length \"1x\""},
      {"head over 10 MiB", hugeHead, info, "Post {signin}: response header larger than 10 MiB"},
      {"node info closed before replying", signinOk(), closeWithout(Reply::Then::Close),
       "Get {info}: EOF"},
  };
  const std::string base = "\"http://" + address_ + ":28889";
  FakeDevice device(address_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device.setScenario(byPath({{"/api/signin", c.signin}, {"/api/node/info", c.nodeInfo}}));
    std::string expected = c.message;
    if (auto at = expected.find("{signin}"); at != std::string::npos)
      expected.replace(at, 8, base + "/api/signin\"");
    if (auto at = expected.find("{info}"); at != std::string::npos)
      expected.replace(at, 6, base + "/api/node/info\"");

    EXPECT_EQ(messageOf(getId(address_)), expected);
  }
}

TEST_F(Failures, NothingListeningFailsAtOnceWithTheRefusedConnection) {
  const auto start = Clock::now();
  const auto result = getId(address_);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(messageOf(result),
            "Post \"http://" + address_ + ":28889/api/signin\": connect: connection refused");
}

TEST_F(Failures, BodyReadErrorsCarryNoMethodOrUrl) {
  struct Case {
    const char* name;
    Reply nodeInfo;
    std::string message;  // the whole message, or its start when it ends in a blank
  };
  Reply cutShort = response("HTTP/1.1 200 OK", {{"Content-Length", "100"}}, R"({"nodeID":)", false);
  cutShort.then = Reply::Then::Close;
  Reply reset = cutShort;
  reset.then = Reply::Then::Reset;
  // The first deflate block claims the reserved block type 3.
  std::string damaged = tools::gzipBytes(kNodeInfoJson);
  damaged[10] = '\x07';
  const Case cases[] = {
      {"closed inside the body", cutShort, "unexpected EOF"},
      {"reset inside the body", reset, "read: connection reset by peer"},
      {"damaged gzip data", response("HTTP/1.1 200 OK", {{"Content-Encoding", "gzip"}}, damaged), "gzip: "},
      {"bad chunk size", response("HTTP/1.1 200 OK", {{"Transfer-Encoding", "chunked"}}, "zz\r\n{}\r\n0\r\n\r\n", false),
       "malformed chunked encoding"},
  };
  FakeDevice device(address_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device.setScenario(byPath({{"/api/signin", signinOk()}, {"/api/node/info", c.nodeInfo}}));
    const auto result = getId(address_);
    ASSERT_FALSE(result);
    if (c.message.ends_with(' ')) {
      EXPECT_TRUE(result.error().message.starts_with(c.message)) << result.error().message;
    } else {
      EXPECT_EQ(result.error().message, c.message);
    }
    EXPECT_EQ(result.error().message.find("http://"), std::string::npos) << result.error().message;
    EXPECT_FALSE(result.error().message.starts_with("Get ")) << result.error().message;
  }
}

TEST_F(Failures, PasswordNeverAppearsInAMessage) {
  const std::string password = "Pw-zq81-unique";
  writePreferences(R"({"signinPassword":")" + password + "\"}");
  Reply silent;
  silent.silent = true;
  const Reply replies[] = {response("HTTP/1.1 401 Unauthorized", {}, ""),
                           response("HTTP/1.1 -20 OK", {}, ""), closeWithout(Reply::Then::Close),
                           response("HTTP/1.1 302 Found", {{"Location", "http://[::1"}}, ""), silent};
  device::GetIdOptions options;
  options.signinLimit = std::chrono::milliseconds(300);
  {
    const auto refused = getId(address_, options);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message.find(password), std::string::npos);
  }
  FakeDevice device(address_);
  for (const auto& reply : replies) {
    device.setScenario(byPath({{"/api/signin", reply}}));
    const auto result = getId(address_, options);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message.find(password), std::string::npos) << result.error().message;
  }
  EXPECT_EQ(device.requests().at(0).body, R"({"password":")" + password + "\"}");
}

}  // namespace
}  // namespace getid::test
