// Redirects of the sign-in and of the node-information request: which are followed, what the
// next request carries, the chain's length, and where its connections go.
#include "client_test_helpers.h"
#include "url.h"

namespace getid::test {
namespace {

using device::getId;
using Redirects = ClientTest;

Reply redirect(std::string statusLine, std::string location, std::string body = "") {
  return response(std::move(statusLine), {{"Location", std::move(location)}}, std::move(body));
}

TEST_F(Redirects, SigninRedirectsAreFollowedWithTheirMethodRules) {
  struct Case {
    const char* name;
    std::string statusLine;
    std::string next;  // the request sent to /next, {host} and {body} filled in
  };
  const std::string body = R"({"password":"870293"})";
  const std::string asGet =
      "GET /next HTTP/1.1\r\nHost: {host}\r\nUser-Agent: {ua}\r\nContent-Type: application/json\r\n"
      "Referer: http://{host}/api/signin\r\nAccept-Encoding: gzip\r\n\r\n";
  const std::string samePost =
      "POST /next HTTP/1.1\r\nHost: {host}\r\nUser-Agent: {ua}\r\nContent-Length: 21\r\n"
      "Content-Type: application/json\r\nReferer: http://{host}/api/signin\r\n"
      "Accept-Encoding: gzip\r\n\r\n{body}";
  const Case cases[] = {
      {"301", "HTTP/1.1 301 Moved Permanently", asGet},
      {"302", "HTTP/1.1 302 Found", asGet},
      {"303", "HTTP/1.1 303 See Other", asGet},
      {"307", "HTTP/1.1 307 Temporary Redirect", samePost},
      {"308", "HTTP/1.1 308 Permanent Redirect", samePost},
  };
  const std::string host = address_ + ":28889";
  FakeDevice device(address_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device.setScenario(byPath({{"/api/signin", redirect(c.statusLine, "/next")},
                               {"/next", signinOk()},
                               {"/api/node/info", jsonResponse(kNodeInfoJson)}}));
    const auto before = device.requests().size();

    const auto result = getId(address_);

    ASSERT_TRUE(result) << messageOf(result);
    const auto requests = device.requests();
    ASSERT_EQ(requests.size() - before, 3u);
    std::string expected = c.next;
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{host}", host},
                                     {"{ua}", kUserAgent}, {"{body}", body}})
      for (auto at = expected.find(key); at != std::string::npos; at = expected.find(key))
        expected.replace(at, key.size(), value);
    EXPECT_EQ(requests[before + 1].raw, expected);
    EXPECT_EQ(requests[before + 2].target, "/api/node/info");
  }
}

TEST_F(Redirects, NodeInfoRedirectStaysAGetAndCarriesTheCookies) {
  FakeDevice device(address_);
  device.setScenario(byPath({{"/api/signin", signinOk({{"Set-Cookie", "sid=A1; Path=/"}})},
                             {"/api/node/info", redirect("HTTP/1.1 302 Found", "/api/node/info2")},
                             {"/api/node/info2", jsonResponse(kNodeInfoJson)}}));

  const auto result = getId(address_);

  ASSERT_TRUE(result) << messageOf(result);
  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::string host = address_ + ":28889";
  EXPECT_EQ(requests[2].raw, "GET /api/node/info2 HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: " +
                                 kUserAgent + "\r\nCookie: sid=A1\r\nReferer: http://" + host +
                                 "/api/node/info\r\nAccept-Encoding: gzip\r\n\r\n");
}

TEST_F(Redirects, CookiesSetByRedirectsEnterTheStore) {
  FakeDevice device(address_);
  device.setScenario(byPath(
      {{"/api/signin", response("HTTP/1.1 302 Found", {{"Location", "/home"}, {"Set-Cookie", "r=1; Path=/"}}, "")},
       {"/home", signinOk({{"Set-Cookie", "sid=A1; Path=/"}})},
       {"/api/node/info", jsonResponse(kNodeInfoJson)}}));

  ASSERT_TRUE(getId(address_));

  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].field("Cookie").value_or("(none)"), "r=1");
  EXPECT_EQ(requests[2].field("Cookie").value_or("(none)"), "r=1; sid=A1");
}

TEST_F(Redirects, EachResponseOfTheChainGivesItsOwnDefaultCookiePath) {
  // Without a Path, a cookie gets the directory of the request that received it: "/api" for the
  // sign-in's, which covers /api/node/info; "/login" for the redirect target's, which does not.
  FakeDevice device(address_);
  device.setScenario(byPath(
      {{"/api/signin", response("HTTP/1.1 302 Found", {{"Location", "/login/home"}, {"Set-Cookie", "r=1"}}, "")},
       {"/login/home", signinOk({{"Set-Cookie", "h=2"}})},
       {"/api/node/info", jsonResponse(kNodeInfoJson)}}));

  ASSERT_TRUE(getId(address_));

  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_FALSE(requests[1].field("Cookie")) << "/api does not cover /login/home";
  EXPECT_EQ(requests[2].field("Cookie").value_or("(none)"), "r=1");
}

TEST_F(Redirects, ChainStopsAtTenRequests) {
  struct Case {
    const char* name;
    std::string location;  // as the device sends it
    std::string path;      // where it leads, as the client asks for it
    std::string message;
  };
  const Case cases[] = {
      {"plain", "/loop", "/loop", R"(Post "/loop": stopped after 10 redirects)"},
      // The message quotes the Location as received, with backslash escapes.
      {"quote, backslash and a line separator", "/lo\"op\\\xE2\x80\xA8", "/lo%22op%5C%E2%80%A8",
       R"(Post "/lo\"op\\\u2028": stopped after 10 redirects)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device(address_);
    device.setScenario(byPath({{"/api/signin", redirect("HTTP/1.1 302 Found", c.location)},
                               {c.path, redirect("HTTP/1.1 307 Temporary Redirect", c.location)}}));

    const auto result = getId(address_);

    EXPECT_EQ(messageOf(result), c.message);
    const auto requests = device.requests();
    ASSERT_EQ(requests.size(), 10u);
    EXPECT_EQ(requests.back().target, c.path);
  }
}

TEST_F(Redirects, NineRedirectsStillArrive) {
  FakeDevice device(address_);
  std::map<std::string, Reply> replies{{"/api/node/info", jsonResponse(kNodeInfoJson)}};
  replies["/api/signin"] = redirect("HTTP/1.1 302 Found", "/r1");
  for (int i = 1; i < 9; ++i)
    replies["/r" + std::to_string(i)] = redirect("HTTP/1.1 302 Found", "/r" + std::to_string(i + 1));
  replies["/r9"] = signinOk();
  device.setScenario(byPath(replies));

  const auto result = getId(address_);

  ASSERT_TRUE(result) << messageOf(result);
  EXPECT_EQ(device.requests().size(), 11u);
}

TEST_F(Redirects, LocationThatDoesNotParseFailsTheExchange) {
  struct Case {
    const char* name;
    std::string location;
    std::string reason;  // the parser's
  };
  const Case cases[] = {
      {"unclosed bracket", "http://[::1", R"(missing "]" in host)"},
      {"bad port", "http://" + address_ + ":99999/x", R"(invalid port ":99999" after host)"},
      // Only http and https can be followed: another scheme is a Location we cannot use.
      {"other scheme", "ftp://" + address_ + "/x", R"(unsupported protocol scheme "ftp")"},
      {"scheme without authority", "mailto:dev@example.com", R"(unsupported protocol scheme "mailto")"},
  };
  FakeDevice device(address_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device.setScenario(byPath({{"/api/signin", redirect("HTTP/1.1 302 Found", c.location)}}));
    const auto before = device.requests().size();

    EXPECT_EQ(messageOf(getId(address_)),
              "Post \"http://" + address_ + ":28889/api/signin\": failed to parse Location header " +
                  device::quoteForMessage(c.location) + ": " + c.reason);
    EXPECT_EQ(device.requests().size() - before, 1u);
  }
}

TEST_F(Redirects, FailureAfterARedirectNamesTheFirstMethodAndTheFailedUrl) {
  Reply closes;
  closes.then = Reply::Then::Close;
  FakeDevice device(address_);
  device.setScenario(byPath({{"/api/signin", redirect("HTTP/1.1 303 See Other", "/gone")}, {"/gone", closes}}));

  EXPECT_EQ(messageOf(getId(address_)), "Post \"http://" + address_ + ":28889/gone\": EOF");
}

TEST_F(Redirects, OtherHostGetsItsOwnHostFieldAndNoForeignCookies) {
  FakeDevice first(address_);
  FakeDevice second(uniqueLoopback(1), 28890);
  const std::string secondBase = "http://" + second.address() + ":28890";
  first.setScenario(byPath(
      {{"/api/signin", response("HTTP/1.1 307 Temporary Redirect",
                                {{"Location", secondBase + "/api/signin"}, {"Set-Cookie", "a=1; Path=/"}}, "")},
       {"/api/node/info", jsonResponse(kNodeInfoJson)}}));
  second.setScenario(byPath({{"/api/signin", signinOk({{"Set-Cookie", "b=2; Path=/"}})}}));

  ASSERT_TRUE(getId(address_));

  const auto there = second.requests();
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(there[0].field("Host").value_or(""), second.address() + ":28890");
  EXPECT_FALSE(there[0].field("Cookie")) << "a=1 belongs to the first host";
  EXPECT_EQ(there[0].body, R"({"password":"870293"})");
  const auto here = first.requests();
  ASSERT_EQ(here.size(), 2u);
  EXPECT_EQ(here[1].field("Cookie").value_or("(none)"), "a=1") << "b=2 belongs to the second host";
}

TEST_F(Redirects, BracketedIpv6TargetGetsItsAuthorityAsTheHostField) {
  FakeDevice first(address_);
  FakeDevice second("::1", 0);
  const std::string authority = "[::1]:" + std::to_string(second.port());
  first.setScenario(byPath(
      {{"/api/signin", redirect("HTTP/1.1 307 Temporary Redirect", "http://" + authority + "/api/signin")},
       {"/api/node/info", jsonResponse(kNodeInfoJson)}}));
  second.setScenario(byPath({{"/api/signin", signinOk()}}));

  const auto result = getId(address_);

  ASSERT_TRUE(result) << messageOf(result);
  const auto there = second.requests();
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(there[0].raw, "POST /api/signin HTTP/1.1\r\nHost: " + authority + "\r\nUser-Agent: " +
                              kUserAgent + "\r\nContent-Length: 21\r\nContent-Type: application/json\r\n"
                              "Referer: http://" + address_ + ":28889/api/signin\r\n"
                              "Accept-Encoding: gzip\r\n\r\n" R"({"password":"870293"})");
}

TEST_F(Redirects, UserinfoOfALocationNeverReachesAField) {
  const std::string host = address_ + ":28889";
  FakeDevice device(address_);
  device.setScenario(byPath({{"/api/signin", redirect("HTTP/1.1 302 Found", "http://u:pw@" + host + "/home")},
                             {"/home", redirect("HTTP/1.1 302 Found", "/next")},
                             {"/next", signinOk()},
                             {"/api/node/info", jsonResponse(kNodeInfoJson)}}));

  ASSERT_TRUE(getId(address_));

  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[1].field("Host").value_or(""), host);
  EXPECT_EQ(requests[2].field("Referer").value_or(""), "http://" + host + "/home");
}

TEST_F(Redirects, SmallRedirectBodyIsDrainedAndItsConnectionReused) {
  struct Case {
    const char* name;
    Reply redirectReply;
    bool sameConnection;
  };
  Reply unknownLength = redirect("HTTP/1.1 302 Found", "/home", "");
  unknownLength.bytes = "HTTP/1.1 302 Found\r\nLocation: /home\r\nTransfer-Encoding: chunked\r\n\r\n"
                        "5\r\nhello\r\n0\r\n\r\n";
  Reply largeUnknown = unknownLength;
  largeUnknown.bytes = "HTTP/1.1 302 Found\r\nLocation: /home\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "1000\r\n" + std::string(4096, 'b') + "\r\n0\r\n\r\n";
  const Case cases[] = {
      {"small body", redirect("HTTP/1.1 302 Found", "/home", std::string(2048, 'a')), true},
      {"small chunked body", unknownLength, true},
      {"body over 2048 bytes", redirect("HTTP/1.1 302 Found", "/home", std::string(2049, 'a')), false},
      {"chunked body over 2048 bytes", largeUnknown, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device(address_);
    device.setScenario(byPath({{"/api/signin", c.redirectReply}, {"/home", signinOk()},
                               {"/api/node/info", jsonResponse(kNodeInfoJson)}}));

    const auto result = getId(address_);

    ASSERT_TRUE(result) << messageOf(result);
    const auto requests = device.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].connection == requests[0].connection, c.sameConnection);
  }
}

}  // namespace
}  // namespace getid::test
