// A device on a site network is not to be trusted: huge, endless, slow, malformed and abruptly
// cut replies, through the real client against the fake device. Every lookup must end within a
// bound, with the message the client defines for it, and without a crash.
#include <zlib.h>

#include <memory>
#include <thread>

#include "client_test_helpers.h"
#include "utf8.h"

namespace getid::test {
namespace {

using device::getId;
using Hostile = ClientTest;
using namespace std::chrono_literals;

constexpr std::size_t kMiB = 1u << 20;
const std::string kHeadTooLarge = "response header larger than 10 MiB";
const std::string kBodyTooLarge = "node information larger than 1 MiB";
const std::string kReset = "read: connection reset by peer";
const std::string kAwaitingHead =
    ": deadline exceeded (time limit of the client exceeded while awaiting response headers)";
const std::string kReadingBody =
    ": deadline exceeded (time limit of the client exceeded while reading the response body)";

// Far above any case's own limit: a lookup that takes longer has hung.
constexpr auto kHangBound = 15s;

// A head of exactly `total` bytes, blank line included: the status line, Content-Length 0 and
// filler fields.
std::string headOfSize(const std::string& statusLine, std::size_t total) {
  std::string head = statusLine + "\r\nContent-Length: 0\r\n";
  const std::size_t fixed = head.size() + 2;
  std::size_t left = total - fixed;
  auto filler = [&head](std::size_t lineSize) {  // "X-F: " + value + CR LF
    head += "X-F: " + std::string(lineSize - 7, 'f') + "\r\n";
  };
  while (left > 16384) {
    filler(8192);
    left -= 8192;
  }
  if (left > 8192) {
    filler(left / 2);
    left -= left / 2;
  }
  filler(left);
  return head + "\r\n";
}

// `first`, then `piece` again and again for as long as the client reads.
Reply endless(std::string first, std::string piece) {
  Reply reply;
  reply.bytes = std::move(first);
  reply.more = [piece = std::move(piece)] { return std::optional<std::string>(piece); };
  return reply;
}

Reply dripped(Reply reply) {
  reply.dripInterval = 1s;
  return reply;
}

Reply cutAfter(std::string bytes, Reply::Then then) {
  Reply reply;
  reply.bytes = std::move(bytes);
  reply.then = then;
  return reply;
}

// A gzip body of prefix, 1 GiB of `filler` and suffix, compressed as it is sent: about 1 MiB on
// the wire, never held whole on either side.
Reply gzipBomb(const std::string& prefix, char filler, const std::string& suffix) {
  struct Deflater {
    z_stream z{};
    std::size_t fed = 0;
    bool done = false;
    Deflater() { deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY); }
    ~Deflater() { deflateEnd(&z); }
    std::string compress(std::string_view in, int flush) {
      std::string out;
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
      z.avail_in = static_cast<uInt>(in.size());
      char buffer[16384];
      do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        deflate(&z, flush);
        out.append(buffer, sizeof buffer - z.avail_out);
      } while (z.avail_out == 0);
      return out;
    }
  };
  Reply reply = response("HTTP/1.1 200 OK", {{"Content-Encoding", "gzip"}}, "", false);
  reply.then = Reply::Then::Close;
  const std::string block(kMiB, filler);
  auto state = std::make_shared<Deflater>();
  reply.bytes += state->compress(prefix, Z_NO_FLUSH);
  reply.more = [state, block, suffix]() -> std::optional<std::string> {
    if (state->done) return std::nullopt;
    if (state->fed < 1024 * kMiB) {
      state->fed += block.size();
      return state->compress(block, Z_NO_FLUSH);
    }
    state->done = true;
    return state->compress(suffix, Z_FINISH);
  };
  return reply;
}

std::string nodeInfoHead() { return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n"; }

class HostileLookup : public Hostile {
 protected:
  std::string signinUrl() const { return "\"http://" + address_ + ":28889/api/signin\""; }
  std::string infoUrl() const { return "\"http://" + address_ + ":28889/api/node/info\""; }
  // Expected texts may name the URLs as {signin} and {info}.
  std::string expand(std::string text) const {
    if (auto at = text.find("{signin}"); at != std::string::npos) text.replace(at, 8, signinUrl());
    if (auto at = text.find("{info}"); at != std::string::npos) text.replace(at, 6, infoUrl());
    return text;
  }

  struct Timed {
    device::GetIdResult result;
    std::chrono::steady_clock::duration elapsed;
  };
  Timed timedLookup(const device::GetIdOptions& options = {}) {
    const auto start = Clock::now();
    auto result = getId(address_, options);
    return {std::move(result), Clock::now() - start};
  }
};

TEST_F(HostileLookup, OversizedHeadsFailAsBrokenReplies) {
  struct Case {
    const char* name;
    Reply signin, nodeInfo;
    std::string message;
  };
  const Reply info = jsonResponse(kNodeInfoJson);
  const std::string overLimit = headOfSize("HTTP/1.1 200 OK", 10 * kMiB + 1);
  ASSERT_EQ(overLimit.size(), 10 * kMiB + 1);
  ASSERT_TRUE(overLimit.ends_with("\r\n\r\n"));
  const std::string fieldLines(64 * 1024, 'x');
  std::string manyLines;
  while (manyLines.size() < 64 * 1024) manyLines += "X-A: b\r\n";
  const Case cases[] = {
      {"sign-in head of 10 MiB + 1 byte", cutAfter(overLimit, Reply::Then::KeepOpen), info,
       "Post {signin}: " + kHeadTooLarge},
      {"node-info head of 10 MiB + 1 byte", signinOk(), cutAfter(overLimit, Reply::Then::KeepOpen),
       "Get {info}: " + kHeadTooLarge},
      {"endless header lines", endless("HTTP/1.1 200 OK\r\n", manyLines), info,
       "Post {signin}: " + kHeadTooLarge},
      {"status line without end", endless("HTTP/1.1 200 ", std::string(64 * 1024, 'O')), info,
       "Post {signin}: " + kHeadTooLarge},
      {"one field line without end", endless("HTTP/1.1 200 OK\r\nX-Long: ", fieldLines), info,
       "Post {signin}: " + kHeadTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device(address_);
    device.setScenario(byPath({{"/api/signin", c.signin}, {"/api/node/info", c.nodeInfo}}));

    const auto [result, elapsed] = timedLookup();

    EXPECT_EQ(messageOf(result), expand(c.message));
    EXPECT_LT(elapsed, 5s);
  }
}

TEST_F(HostileLookup, HeadsUpToTenMiBAndLongStatusLinesAreReadWhole) {
  struct Case {
    const char* name;
    Reply signin;
    std::string message;  // empty: the lookup succeeds
  };
  const std::string reason(3 * kMiB, 'R');
  const std::string atLimit = headOfSize("HTTP/1.1 200 OK", 10 * kMiB);
  ASSERT_EQ(atLimit.size(), 10 * kMiB);
  const Case cases[] = {
      {"head of exactly 10 MiB", cutAfter(atLimit, Reply::Then::KeepOpen), ""},
      {"200 with a reason of megabytes", response("HTTP/1.1 200 " + reason, {}, ""), ""},
      // The status text is the message, verbatim, however long.
      {"401 with a reason of megabytes", response("HTTP/1.1 401 " + reason, {}, ""), "401 " + reason},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device(address_);
    device.setScenario(byPath({{"/api/signin", c.signin}, {"/api/node/info", jsonResponse(kNodeInfoJson)}}));

    const auto [result, elapsed] = timedLookup();

    if (c.message.empty()) {
      ASSERT_TRUE(result) << messageOf(result).substr(0, 200);
      EXPECT_EQ(result->nodeId, "N1");
    } else {
      ASSERT_FALSE(result);
      EXPECT_TRUE(result.error().message == c.message) << result.error().message.substr(0, 200);
    }
    EXPECT_LT(elapsed, 5s);
  }
}

TEST_F(HostileLookup, SlowDripEndsAtTheSigninLimit) {
  FakeDevice device(address_);
  device.setScenario(byPath({{"/api/signin", dripped(signinOk())}}));

  const auto [result, elapsed] = timedLookup();

  EXPECT_EQ(messageOf(result), "Post " + signinUrl() + kAwaitingHead);
  EXPECT_GE(elapsed, 1900ms);
  EXPECT_LT(elapsed, 5s);
}

// The node-information bound of the default options, 10 seconds, covers a head and a body that
// arrive one byte per second.
TEST_F(HostileLookup, SlowDripHeadEndsAtTheNodeInfoBound) {
  FakeDevice device(address_);
  device.setScenario(byPath({{"/api/signin", signinOk()}, {"/api/node/info", dripped(jsonResponse(kNodeInfoJson))}}));

  const auto [result, elapsed] = timedLookup();

  EXPECT_EQ(messageOf(result), "Get " + infoUrl() + kAwaitingHead);
  EXPECT_GE(elapsed, 9s);
  EXPECT_LT(elapsed, kHangBound);
}

TEST_F(HostileLookup, SlowDripBodyEndsAtTheNodeInfoBound) {
  // The head arrives at once, then the body one byte per second. The fake device drips the head
  // too when told to, so the pause is the generator's: it holds only the device's own thread.
  Reply nodeInfo = cutAfter(nodeInfoHead() + "{", Reply::Then::KeepOpen);
  nodeInfo.more = [] {
    std::this_thread::sleep_for(1s);
    return std::optional<std::string>(" ");
  };
  FakeDevice device(address_);
  device.setScenario(byPath({{"/api/signin", signinOk()}, {"/api/node/info", nodeInfo}}));

  const auto [result, elapsed] = timedLookup();

  EXPECT_EQ(messageOf(result), "Get " + infoUrl() + kReadingBody);
  EXPECT_GE(elapsed, 9s);
  EXPECT_LT(elapsed, kHangBound);
}

TEST_F(HostileLookup, BodiesWithoutEndStopAtTheSizeLimit) {
  struct Case {
    const char* name;
    Reply nodeInfo;
  };
  const std::string spaces(64 * 1024, ' ');
  const Case cases[] = {
      {"white space without end", endless(nodeInfoHead(), spaces)},
      {"node ID without end", endless(nodeInfoHead() + R"({"nodeID":")", std::string(64 * 1024, 'n'))},
      {"chunks without end",
       endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "10000\r\n" + spaces + "\r\n")},
      {"Content-Length of a terabyte", endless("HTTP/1.1 200 OK\r\nContent-Length: 1099511627776\r\n\r\n", spaces)},
      {"gzip bomb of white space", gzipBomb("", ' ', kNodeInfoJson)},
      {"gzip bomb inside the node ID", gzipBomb(R"({"nodeID":")", '0', R"("})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device(address_);
    device.setScenario(byPath({{"/api/signin", signinOk()}, {"/api/node/info", c.nodeInfo}}));

    const auto [result, elapsed] = timedLookup();

    EXPECT_EQ(messageOf(result), kBodyTooLarge);
    EXPECT_LT(elapsed, 5s);
  }
}

TEST_F(HostileLookup, DeepNestingFailsWithoutExhaustingTheStack) {
  struct Case {
    const char* name;
    std::string body;
  };
  constexpr std::size_t kLevels = 100000;
  std::string objects;
  for (std::size_t i = 0; i < kLevels; ++i) objects += R"({"a":)";
  objects += "null" + std::string(kLevels, '}');
  const std::string arrays = std::string(kLevels, '[') + std::string(kLevels, ']');
  const Case cases[] = {
      {"balanced arrays in a skipped member", R"({"x":)" + arrays + R"(,"nodeID":"N1"})"},
      {"balanced arrays as the node ID", R"({"nodeID":)" + arrays + "}"},
      {"balanced objects", objects},
      {"arrays that never close", std::string(kLevels, '[')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device(address_);
    device.setScenario(byPath({{"/api/signin", signinOk()}, {"/api/node/info", jsonResponse(c.body)}}));

    const auto [result, elapsed] = timedLookup();

    EXPECT_EQ(messageOf(result), "exceeded max depth");
    EXPECT_LT(elapsed, 5s);
  }
}

TEST_F(HostileLookup, NodeIdsUpToTheBodyLimitArriveWhole) {
  struct Case {
    const char* name;
    std::size_t idSize;
    bool gzip;
    std::string message;  // empty: the lookup returns the whole ID
  };
  const std::size_t wrapper = std::string(R"({"nodeID":""})").size();
  const Case cases[] = {
      {"an ID of 1 MiB", kMiB, false, kBodyTooLarge},
      {"an ID of 1 MiB, gzip", kMiB, true, kBodyTooLarge},
      {"the largest ID that fits", kMiB - wrapper, false, ""},
      {"the largest ID that fits, gzip", kMiB - wrapper, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string id(c.idSize, 'i');
    for (std::size_t i = 0; i < id.size(); i += 997) id[i] = static_cast<char>('a' + i % 26);
    const std::string body = R"({"nodeID":")" + id + R"("})";
    FakeDevice device(address_);
    device.setScenario(byPath(
        {{"/api/signin", signinOk()},
         {"/api/node/info", c.gzip ? response("HTTP/1.1 200 OK", {{"Content-Encoding", "gzip"}}, tools::gzipBytes(body))
                                   : jsonResponse(body)}}));

    const auto [result, elapsed] = timedLookup();

    if (c.message.empty()) {
      ASSERT_TRUE(result) << messageOf(result);
      EXPECT_TRUE(result->nodeId == id) << "node ID of " << result->nodeId.size() << " bytes";
    } else {
      EXPECT_EQ(messageOf(result), c.message);
    }
    EXPECT_LT(elapsed, 5s);
  }
}

TEST_F(HostileLookup, InvalidUtf8InTextsBecomesReplacementCharacters) {
  struct Case {
    const char* name;
    Reply nodeInfo;
    std::string nodeId, oemName;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string body = "{\"nodeID\":\"N\xFF" "1\xC0\xAF\",\"osInfo\":{\"oemName\":\"\xED\xA0\x80X\xE4\xB8\"}}";
  const Case cases[] = {
      {"plain", jsonResponse(body), "N" + fffd + "1" + fffd + fffd, fffd + fffd + fffd + "X" + fffd},
      {"gzip", response("HTTP/1.1 200 OK", {{"Content-Encoding", "gzip"}}, tools::gzipBytes(body)),
       "N" + fffd + "1" + fffd + fffd, fffd + fffd + fffd + "X" + fffd},
      {"escaped lone surrogates", jsonResponse(R"({"nodeID":"\udfff\ud800","osInfo":{"oemName":"\ud83d"}})"),
       fffd + fffd, fffd},
  };
  FakeDevice device(address_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device.setScenario(byPath({{"/api/signin", signinOk()}, {"/api/node/info", c.nodeInfo}}));

    const auto result = getId(address_);

    ASSERT_TRUE(result) << messageOf(result);
    EXPECT_EQ(result->nodeId, c.nodeId);
    EXPECT_EQ(result->oemName, c.oemName);
  }
}

TEST_F(HostileLookup, InvalidUtf8InHeadsIsCarriedSafely) {
  FakeDevice device(address_);
  {
    SCOPED_TRACE("status text: the message, verbatim");
    device.setScenario(byPath({{"/api/signin", response("HTTP/1.1 401 \xFF\xFE Nein", {}, "")}}));
    EXPECT_EQ(messageOf(getId(address_)), "401 \xFF\xFE Nein");
  }
  {
    SCOPED_TRACE("status code: escaped in the message");
    device.setScenario(byPath({{"/api/signin", response("HTTP/1.1 2\xFF" "0 OK", {}, "")}}));
    EXPECT_EQ(messageOf(getId(address_)), "Post " + signinUrl() + R"(: malformed HTTP status code "2\xff0")");
  }
  {
    SCOPED_TRACE("header values: a cookie goes back as received, a Location is percent-encoded");
    device.setScenario(byPath(
        {{"/api/signin", response("HTTP/1.1 307 Temporary Redirect",
                                  {{"Location", "/in\xFF\xFE"}, {"X-Junk", "\xC0\x80\xFF"}}, "")},
         {"/in%FF%FE", signinOk({{"Set-Cookie", "sid=\xFF\xFE" "A; Path=/"}, {"X-Junk", "\xE4\xB8"}})},
         {"/api/node/info", jsonResponse(kNodeInfoJson, {{"Content-Encoding", "gzip\xFF"}})}}));
    const auto before = device.requests().size();

    const auto result = getId(address_);

    ASSERT_TRUE(result) << messageOf(result);
    EXPECT_EQ(result->nodeId, "N1");
    const auto requests = device.requests();
    ASSERT_EQ(requests.size() - before, 3u);
    EXPECT_EQ(requests[before + 1].target, "/in%FF%FE");
    EXPECT_EQ(requests[before + 2].field("Cookie").value_or("(none)"), "sid=\xFF\xFE" "A");
  }
}

// Invalid UTF-8 in every other place a device can put it: the bytes that break a rule give a
// message that shows them as \xNN escapes (the message stays valid UTF-8), and the bytes in
// parts the lookup does not use are passed over.
TEST_F(HostileLookup, InvalidUtf8AnywhereElseFailsWithEscapesOrIsPassedOver) {
  struct Case {
    const char* name;
    Reply signin, nodeInfo;
    std::string message;  // empty: the lookup returns N1
  };
  const Reply info = jsonResponse(kNodeInfoJson);
  auto chunked = [](const std::string& body) {
    return response("HTTP/1.1 200 OK", {{"Transfer-Encoding", "chunked"}}, body, false);
  };
  ASSERT_EQ(kNodeInfoJson.size(), 0x28u);
  const Case cases[] = {
      {"HTTP version", response("HTTP/1.\xFF 200 OK", {}, ""), info,
       R"(Post {signin}: malformed HTTP version "HTTP/1.\xff")"},
      {"sign-in field name", signinOk({{"X-\xFF\xFE", "v"}}), info,
       R"(Post {signin}: malformed MIME header line: "X-\xff\xfe: v")"},
      {"node-info field name", signinOk(), jsonResponse(kNodeInfoJson, {{"\xC0\xAF-Name", "v"}}),
       R"(Get {info}: malformed MIME header line: "\xc0\xaf-Name: v")"},
      {"Content-Length", signinOk(),
       response("HTTP/1.1 200 OK", {{"Content-Length", "41\xFF"}}, kNodeInfoJson, false),
       R"(Get {info}: bad Content-Length "41\xff")"},
      {"host of a redirect", response("HTTP/1.1 302 Found", {{"Location", "http://\xFF\xFE/x"}}, ""), info,
       R"(Post {signin}: failed to parse Location header "http://\xff\xfe/x": invalid character "\xff" in host name)"},
      {"chunk size", signinOk(), chunked("2\xFF\r\n" + kNodeInfoJson + "\r\n0\r\n\r\n"), "malformed chunked encoding"},
      {"first byte of the body", signinOk(), jsonResponse("\xE4\xB8\xAD"),
       R"(invalid character '\xe4' looking for beginning of value)"},
      {"between members", signinOk(), jsonResponse("{\"nodeID\":\"N1\" \xFF}"),
       R"(invalid character '\xff' after object key:value pair)"},
      {"inside a literal", signinOk(), jsonResponse("{\"nodeID\":n\xFFll}"),
       R"(invalid character '\xff' in literal null (expecting 'u'))"},
      {"reason phrase of a redirect", response("HTTP/1.1 307 \xFF\xFE", {{"Location", "/api/node/info"}}, ""),
       info, ""},
      {"sign-in body", response("HTTP/1.1 200 OK", {}, "\xFF\xFE\xFD"), info, ""},
      {"cookie attributes", signinOk({{"Set-Cookie", "sid=A; Pa\xFFth=/; Domain=\xFF"}}), info, ""},
      {"Content-Type", signinOk(), jsonResponse(kNodeInfoJson, {{"Content-Type", "application/\xFF"}}), ""},
      {"chunk extension and trailer", signinOk(),
       chunked("28;x=\xFF\r\n" + kNodeInfoJson + "\r\n0\r\nX-\xFF: \xFE\r\n\r\n"), ""},
      {"a member name like nodeID", signinOk(), jsonResponse("{\"node\xFFID\":\"Z\",\"nodeID\":\"N1\"}"), ""},
      {"skipped members", signinOk(),
       jsonResponse("{\"x\":\"\xFF\xFE\",\"osInfo\":{\"y\":[\"\xED\xA0\x80\"]},\"\xC0\":1,\"nodeID\":\"N1\"}"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device(address_);
    device.setScenario(byPath({{"/api/signin", c.signin}, {"/api/node/info", c.nodeInfo}}));

    const auto result = getId(address_);

    if (c.message.empty()) {
      ASSERT_TRUE(result) << messageOf(result);
      EXPECT_EQ(result->nodeId, "N1");
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message, expand(c.message));
      EXPECT_TRUE(isValidUtf8(result.error().message));
    }
  }
}

TEST_F(HostileLookup, RedirectLoopBetweenTwoDevicesStopsAfterTenRequests) {
  const std::string first = "http://" + uniqueLoopback(0) + ":28889/api/signin";
  const std::string second = "http://" + uniqueLoopback(1) + ":28889/api/signin";
  FakeDevice a(uniqueLoopback(0)), b(uniqueLoopback(1));
  a.setScenario(byPath({{"/api/signin", response("HTTP/1.1 307 Temporary Redirect", {{"Location", second}}, "")}}));
  b.setScenario(byPath({{"/api/signin", response("HTTP/1.1 308 Permanent Redirect", {{"Location", first}}, "")}}));

  const auto start = Clock::now();
  const auto result = getId(uniqueLoopback(0));
  const auto elapsed = Clock::now() - start;

  // Requests 1, 3, ... 9 went to the first device, 2, 4, ... 10 to the second, whose answer
  // names the first again.
  EXPECT_EQ(messageOf(result), "Post \"" + first + "\": stopped after 10 redirects");
  EXPECT_EQ(a.requests().size(), 5u);
  EXPECT_EQ(b.requests().size(), 5u);
  EXPECT_LT(elapsed, 3s);
}

// The phases of a lookup: the sign-in's status line, head and body, a redirect, the wait for
// the node information's head, the head itself, and a plain, chunked or gzip body. The request
// counts show that nothing is sent again beyond the one rule for reused connections: a request
// that finds its pooled connection reset before any byte came back goes out once more on a new
// one.
TEST_F(HostileLookup, ResetInEachPhaseEndsTheLookupCleanly) {
  struct Case {
    const char* name;
    Reply signin, nodeInfo;
    std::string message;  // empty: the lookup succeeds
    std::size_t requests, connections;
  };
  const Reply info = jsonResponse(kNodeInfoJson);
  const std::string infoStart = "HTTP/1.1 200 OK\r\nContent-Length: 60\r\n\r\n{\"nodeID\":\"N";
  const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string gzip = tools::gzipBytes(kNodeInfoJson);
  const std::string gzipHead = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                               std::to_string(gzip.size()) + "\r\n\r\n";
  const std::string wholeInfo = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kNodeInfoJson.size()) +
                                "\r\n\r\n" + kNodeInfoJson;
  const Reply redirect = response("HTTP/1.1 307 Temporary Redirect", {{"Location", "/api/signin2"}}, "");
  const Case cases[] = {
      {"inside the sign-in status line", cutAfter("HTTP/1.1 20", Reply::Then::Reset), info,
       "Post {signin}: " + kReset, 1, 1},
      {"during the sign-in head", cutAfter("HTTP/1.1 200 OK\r\nSet-Cookie: sid=", Reply::Then::Reset), info,
       "Post {signin}: " + kReset, 1, 1},
      {"inside the unread sign-in body",
       cutAfter("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", Reply::Then::Reset), info, "", 2, 2},
      {"right after the sign-in", cutAfter("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", Reply::Then::Reset),
       info, "", 2, 2},
      {"during the head of a redirect's target", redirect, info,
       "Post \"http://" + address_ + ":28889/api/signin2\": " + kReset, 2, 1},
      {"before the node-info head, on the pooled connection and the new one", signinOk(),
       cutAfter("", Reply::Then::Reset), "Get {info}: " + kReset, 3, 2},
      {"during the node-info head", signinOk(), cutAfter("HTTP/1.1 200 OK\r\nContent-Ty", Reply::Then::Reset),
       "Get {info}: " + kReset, 2, 1},
      {"in the middle of the body", signinOk(), cutAfter(infoStart, Reply::Then::Reset), kReset, 2, 1},
      {"inside a chunk size line", signinOk(), cutAfter(chunkedHead + "1", Reply::Then::Reset), kReset, 2, 1},
      {"inside a chunk", signinOk(), cutAfter(chunkedHead + "10\r\n{\"nodeID\":\"N1\",\"o", Reply::Then::Reset),
       kReset, 2, 1},
      {"inside gzip data", signinOk(), cutAfter(gzipHead + gzip.substr(0, gzip.size() / 2), Reply::Then::Reset),
       kReset, 2, 1},
      {"after the whole body", signinOk(), cutAfter(wholeInfo, Reply::Then::Reset), "", 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device(address_);
    device.setScenario(byPath({{"/api/signin", c.signin},
                               {"/api/signin2", cutAfter("HTTP/1.1 200 OK\r\nSet-Co", Reply::Then::Reset)},
                               {"/api/node/info", c.nodeInfo}}));

    const auto [result, elapsed] = timedLookup();

    if (c.message.empty()) {
      ASSERT_TRUE(result) << messageOf(result);
      EXPECT_EQ(result->nodeId, "N1");
    } else {
      EXPECT_EQ(messageOf(result), expand(c.message));
    }
    EXPECT_EQ(device.requests().size(), c.requests);
    EXPECT_EQ(device.connectionsAccepted(), c.connections);
    EXPECT_LT(elapsed, 3s);
  }
}

}  // namespace
}  // namespace getid::test
