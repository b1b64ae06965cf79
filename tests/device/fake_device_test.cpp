// The fake device seen from a plain socket: what it sends, when, how it ends connections, and
// what it records.
#include "fake_device.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "test_support.h"

namespace getid::tools {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a read saw before it stopped: the bytes, and why it stopped (eof, connection_reset, or
// timed_out when the limit passed with the connection still open).
struct Received {
  std::string data;
  // Holds no error when the read stopped because it had as many bytes as were wanted.
  boost::system::error_code end;
};

// A blocking-style client over async Asio, so every read has a time limit.
template <class Stream>
class BasicClient {
 public:
  // The stream gets io_ first and then these arguments, for example the TLS context when Stream is
  // an SSL stream.
  template <class... Args>
  explicit BasicClient(Args&&... args) : stream_(io_, std::forward<Args>(args)...) {}

  // Going through the lowest layer makes this work for plain and TLS streams alike. It sets up TCP
  // only, so a TLS client must do its handshake before sending.
  void connect(const FakeDevice& device) {
    const tcp::endpoint endpoint(asio::ip::make_address(device.address()), device.port());
    stream_.lowest_layer().connect(endpoint);
  }
  Stream& stream() { return stream_; }
  asio::io_context& io() { return io_; }

  void send(std::string_view bytes) { asio::write(stream_, asio::buffer(bytes)); }

  // Reads until `want` bytes arrived in all, the peer ended the connection, or `limit` passed.
  Received read(std::chrono::milliseconds limit, std::size_t want = SIZE_MAX) {
    // The deadline is fixed once for the whole call, so bytes trickling in do not extend it. Each
    // pass asks for just the remaining count, which leaves later bytes on the stream for the next
    // call.
    Received got;
    const auto deadline = Clock::now() + limit;
    while (got.data.size() < want && !got.end) {
      const auto piece = readOnce(deadline, want - got.data.size());
      got.data += piece.data;
      got.end = piece.end;
    }
    return got;
  }

  // One read: whatever has arrived (at most `most` bytes), waiting for it until `deadline`.
  Received readOnce(Clock::time_point deadline, std::size_t most = SIZE_MAX) {
    char buffer[4096];
    Received got;
    std::size_t n = 0;
    bool done = false;
    // The handler writes to local variables by reference, so this function must not return before
    // the handler has run.
    stream_.async_read_some(asio::buffer(buffer, std::min(sizeof buffer, most)),
                            [&](boost::system::error_code e, std::size_t k) {
                              got.end = e;
                              n = k;
                              done = true;
                            });
    // An io_context that ran out of work stays stopped, and without the restart a second read
    // would return at once with nothing.
    io_.restart();
    io_.run_until(deadline);
    // At the deadline the read is still pending and refers to the buffer above. Cancelling it and
    // running the context again lets the handler finish first. The cancellation error it reports
    // is then replaced by timed_out, which the tests compare with.
    if (!done) {
      stream_.lowest_layer().cancel();
      io_.restart();
      io_.run();
      got.end = asio::error::timed_out;
    }
    got.data.assign(buffer, n);
    return got;
  }

 private:
  // Must stay declared before stream_, which is constructed from it.
  asio::io_context io_;
  Stream stream_;
};
using RawClient = BasicClient<tcp::socket>;

// The extra text goes in front of the blank line that ends the head, so it must consist of whole
// field lines, each with its own line end, as in "Connection: close\r\n".
std::string get(std::string_view target, std::string_view extra = "") {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: device\r\n" + std::string(extra) + "\r\n";
}

// The password goes into the JSON unescaped, so it must not contain quotes or backslashes. For
// 870293 the body has 21 bytes, and Content-Length is computed from it.
std::string signin(std::string_view password) {
  const std::string body = "{\"password\":\"" + std::string(password) + "\"}";
  return "POST /api/signin HTTP/1.1\r\nHost: device\r\nContent-Type: application/json\r\n"
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One complete response from the client's stream: head, then Content-Length bytes of body.
std::string readResponse(RawClient& client, std::chrono::milliseconds limit = 5s) {
  // The head is read byte by byte until the blank line, so nothing after it is taken by accident.
  // The limit applies to each read, not to the whole response. If a read brings nothing, what came
  // so far is returned and the caller's comparison fails with that text.
  std::string data;
  while (data.find("\r\n\r\n") == std::string::npos) {
    const auto got = client.read(limit, 1);
    if (got.data.empty()) return data;
    data += got.data;
  }
  const auto at = data.find("content-length: ") != std::string::npos ? data.find("content-length: ")
                                                                      : data.find("Content-Length: ");
  if (at == std::string::npos) return data;
  // The field name with its colon and blank is 16 characters long, and stoul stops at the line end
  // after the digits.
  const std::size_t length = std::stoul(data.substr(at + 16));
  // The loop above stops right at the blank line, so this is 0 and the full body is still to be
  // read.
  const std::size_t have = data.size() - (data.find("\r\n\r\n") + 4);
  if (have < length) data += client.read(limit, length - have).data;
  return data;
}

// Cuts the name and value out of the first Set-Cookie field: "Set-Cookie: sid=ab; Path=/" gives
// "sid=ab". The 12 skips the field name, colon and blank. The result is empty if there is no such
// field.
std::string setCookieOf(const std::string& response) {
  const auto at = response.find("Set-Cookie: ");
  if (at == std::string::npos) return "";
  const auto end = response.find(';', at);
  return response.substr(at + 12, end - at - 12);
}

TEST(FakeDevice, StandardDeviceSignsInAndServesNodeInfoOnOnePersistentConnection) {
  FakeDevice device(test::uniqueLoopback());
  // The quote in the node ID makes the reply depend on JSON escaping, which the expected body
  // further down checks.
  device.setScenario(standardDevice("N\"1", "Tolvane", "pw"));
  RawClient client;
  client.connect(device);

  client.send(signin("pw"));
  const std::string signedIn = readResponse(client);
  ASSERT_TRUE(signedIn.starts_with("HTTP/1.1 200 OK\r\n")) << signedIn;
  EXPECT_NE(signedIn.find("; Path=/\r\n"), std::string::npos) << signedIn;
  EXPECT_TRUE(signedIn.ends_with("Content-Length: 0\r\n\r\n")) << signedIn;
  const std::string cookie = setCookieOf(signedIn);
  ASSERT_TRUE(cookie.starts_with("sid=") && cookie.size() > 4) << signedIn;

  // Another cookie comes first, so the device has to find sid within the list and not just at its
  // start.
  client.send(get("/api/node/info", "Cookie: other=1; " + cookie + "\r\n"));
  const std::string info = readResponse(client);
  EXPECT_TRUE(info.starts_with("HTTP/1.1 200 OK\r\n")) << info;
  EXPECT_NE(info.find("Content-Type: application/json\r\n"), std::string::npos) << info;
  EXPECT_TRUE(info.ends_with("\r\n\r\n{\"nodeID\":\"N\\\"1\",\"osInfo\":{\"oemName\":\"Tolvane\"}}")) << info;

  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Both requests on index 0 and a single accepted connection show that the device did not close
  // after the sign-in.
  EXPECT_EQ(requests[0].connection, 0);
  EXPECT_EQ(requests[1].connection, 0);
  EXPECT_EQ(device.connectionsAccepted(), 1u);
}

TEST(FakeDevice, StandardDeviceRefusesWhatAWellBehavedDeviceRefuses) {
  FakeDevice device(test::uniqueLoopback());
  device.setScenario(standardDevice("N1", "X"));
  struct Case {
    const char* name;
    std::string request;
    const char* statusLine;
  };
  // No password was passed to standardDevice, so its default applies: the last row signs in with
  // 870293 while 123456 is refused. That row's Content-Length is 22 because a line end follows the
  // 21 bytes of JSON.
  const std::vector<Case> cases{
      {"wrong password", signin("123456"), "HTTP/1.1 401 Unauthorized\r\n"},
      {"no password", "POST /api/signin HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}",
       "HTTP/1.1 401 Unauthorized\r\n"},
      {"node info without cookie", get("/api/node/info"), "HTTP/1.1 401 Unauthorized\r\n"},
      {"node info with a made-up session", get("/api/node/info", "Cookie: sid=0123456789abcdef\r\n"),
       "HTTP/1.1 401 Unauthorized\r\n"},
      {"other path", get("/"), "HTTP/1.1 404 Not Found\r\n"},
      {"signin path with a query is still the signin", "POST /api/signin?x=1 HTTP/1.1\r\nContent-Length: 22\r\n\r\n{\"password\":\"870293\"}\n",
       "HTTP/1.1 200 OK\r\n"},
  };
  // One connection serves all rows, so a refusal must leave it open and each response has to be
  // read to its end before the next request goes out.
  RawClient client;
  client.connect(device);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client.send(c.request);
    EXPECT_TRUE(readResponse(client).starts_with(c.statusLine));
  }
}

TEST(FakeDevice, RecordsEachRequestsExactBytesAndItsParts) {
  FakeDevice device(test::uniqueLoopback());
  // The last argument leaves out the Content-Length field. The replies are not read here, only the
  // recorded requests matter.
  device.setScenario([](const RecordedRequest&) { return response("HTTP/1.1 204 No Content", {}, "", false); });
  // Two requests in one write: the device must split them by Content-Length, not by packets.
  const std::string first =
      "POST /api/signin HTTP/1.1\r\nHost: 127.0.0.1:28889\r\ncontent-TYPE: application/json\r\n"
      "X-Twice: a\r\nX-Twice: b\r\nContent-Length: 21\r\n\r\n{\"password\":\"870293\"}";
  // Lines ending in LF alone and a field without a blank after the colon must be accepted, yet raw
  // has to keep them unchanged.
  const std::string second = "GET /api/node/info HTTP/1.1\nCookie:sid=A1\n\n";  // bare LF, no blank
  RawClient client;
  client.connect(device);
  client.send(first + second);
  device.waitForRequests(2, 5s);

  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].raw, first);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/signin");
  EXPECT_EQ(requests[0].version, "HTTP/1.1");
  EXPECT_EQ(requests[0].body, "{\"password\":\"870293\"}");
  const std::vector<std::pair<std::string, std::string>> fields{
      {"Host", "127.0.0.1:28889"}, {"content-TYPE", "application/json"}, {"X-Twice", "a"},
      {"X-Twice", "b"}, {"Content-Length", "21"}};
  EXPECT_EQ(requests[0].fields, fields);
  // Lookup ignores the case of the name, gives the first of repeated fields, and gives nullopt for
  // an absent one, while the recorded list keeps spelling, order and duplicates.
  EXPECT_EQ(requests[0].field("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].field("x-twice"), "a");
  EXPECT_EQ(requests[0].field("Cookie"), std::nullopt);

  EXPECT_EQ(requests[1].raw, second);
  EXPECT_EQ(requests[1].target, "/api/node/info");
  EXPECT_EQ(requests[1].field("cookie"), "sid=A1");
  EXPECT_EQ(requests[1].body, "");
}

TEST(FakeDevice, BodyArrivingLaterCompletesTheRequest) {
  FakeDevice device(test::uniqueLoopback());
  RawClient client;
  client.connect(device);
  client.send("POST /x HTTP/1.1\r\nContent-Length: 6\r\n\r\nabc");
  // Only 3 of the 6 announced bytes were sent, so this wait is expected to run out. It gives the
  // device time to act too early if it were going to.
  device.waitForRequests(1, 300ms);
  EXPECT_TRUE(device.requests().empty()) << "handled before its body was complete";
  client.send("def");
  device.waitForRequests(1, 5s);
  ASSERT_EQ(device.requests().size(), 1u);
  EXPECT_EQ(device.requests()[0].body, "abcdef");
}

TEST(FakeDevice, EachAcceptedConnectionGetsTheNextIndex) {
  FakeDevice device(test::uniqueLoopback());
  device.setScenario([](const RecordedRequest&) { return response("HTTP/1.1 200 OK", {}, "ok"); });
  RawClient a, b;
  a.connect(device);
  b.connect(device);
  a.send(get("/a"));
  EXPECT_TRUE(readResponse(a).ends_with("\r\n\r\nok"));
  b.send(get("/b"));
  EXPECT_TRUE(readResponse(b).ends_with("\r\n\r\nok"));
  a.send(get("/a2"));
  EXPECT_TRUE(readResponse(a).ends_with("\r\n\r\nok"));

  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/a");
  // The test compares the indices with each other and not with fixed numbers: the same client
  // keeps its index, and another client has a different one.
  EXPECT_EQ(requests[0].connection, requests[2].connection);
  EXPECT_NE(requests[0].connection, requests[1].connection);
  EXPECT_EQ(device.connectionsAccepted(), 2u);
}

TEST(FakeDevice, RepliesEndTheConnectionAsTheyAsk) {
  const std::string full = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody";
  struct Case {
    const char* name;
    std::string bytes;
    // What the scenario asks for after the bytes. The client's own request can override it, as the
    // "Connection: close" row shows: the reply says KeepOpen and the device still closes.
    Reply::Then then;
    const char* requestField;
    // How the client sees the end; timed_out stands for a connection that is still open when the
    // read limit passes.
    boost::system::error_code end;
  };
  const std::vector<Case> cases{
      {"close sends FIN", full, Reply::Then::Close, "", asio::error::eof},
      {"reset sends RST", full, Reply::Then::Reset, "", asio::error::connection_reset},
      {"Connection: close from the client", full, Reply::Then::KeepOpen, "Connection: close\r\n",
       asio::error::eof},
      {"keep open", full, Reply::Then::KeepOpen, "", asio::error::timed_out},
      {"close without a reply", "", Reply::Then::Close, "", asio::error::eof},
      {"reset without a reply", "", Reply::Then::Reset, "", asio::error::connection_reset},
      {"reset halfway through the head", "HTTP/1.1 200", Reply::Then::Reset, "",
       asio::error::connection_reset},
  };
  FakeDevice device(test::uniqueLoopback());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The scenario is replaced before the row's client connects, and it refers to the row, which
    // outlives the exchange.
    device.setScenario([&c](const RecordedRequest&) {
      Reply reply;
      reply.bytes = c.bytes;
      reply.then = c.then;
      return reply;
    });
    RawClient client;
    client.connect(device);
    client.send(get("/", c.requestField));
    // Give an RST time to arrive after the data, so the read sees both.
    std::this_thread::sleep_for(100ms);
    const auto got = client.read(500ms);
    // The bytes must arrive in full even when a reset follows, including the head that breaks off
    // after "HTTP/1.1 200".
    EXPECT_EQ(got.data, c.bytes);
    EXPECT_EQ(got.end, c.end) << got.end.message();
  }
}

TEST(FakeDevice, SilentReplyKeepsTheConnectionOpenAndOthersAnswered) {
  FakeDevice device(test::uniqueLoopback());
  device.setScenario([](const RecordedRequest& request) {
    Reply reply = response("HTTP/1.1 200 OK", {}, "ok");
    // The reply has bytes ready, so an empty read on this connection shows that silent holds them
    // back.
    reply.silent = request.target == "/quiet";
    return reply;
  });
  RawClient quiet, other;
  quiet.connect(device);
  quiet.send(get("/quiet"));
  // Makes sure the quiet request has been taken before the second client connects, so the other
  // reply is really produced next to an unanswered one.
  device.waitForRequests(1, 5s);
  other.connect(device);
  other.send(get("/loud"));
  EXPECT_TRUE(readResponse(other).ends_with("\r\n\r\nok"));

  const auto got = quiet.read(500ms);
  EXPECT_EQ(got.data, "");
  EXPECT_EQ(got.end, asio::error::timed_out) << got.end.message();
  // A request that gets no answer is still recorded.
  EXPECT_EQ(device.requests().size(), 2u);
}

TEST(FakeDevice, DelayHoldsTheWholeReplyWithoutBlockingOtherConnections) {
  FakeDevice device(test::uniqueLoopback());
  device.setScenario([](const RecordedRequest& request) {
    Reply reply = response("HTTP/1.1 200 OK", {}, "ok");
    if (request.target == "/slow") reply.delay = 1500ms;
    return reply;
  });
  RawClient slow, fast;
  slow.connect(device);
  fast.connect(device);
  const auto start = Clock::now();
  slow.send(get("/slow"));
  // Without this wait the fast request could be handled before the delay has begun, and the test
  // would show nothing about blocking.
  device.waitForRequests(1, 5s);
  fast.send(get("/fast"));
  EXPECT_TRUE(readResponse(fast).ends_with("ok"));
  // A read of 1 ms only looks at what is already there. It must be empty, since the fast reply
  // should be back long before the 1500 ms are over.
  EXPECT_EQ(slow.read(1ms).data, "") << "the fast reply waited for the delayed one";

  EXPECT_TRUE(readResponse(slow).ends_with("ok"));
  // The clock was started before the slow request was sent, so the whole delay lies inside the
  // measured time; 10 ms are left as slack.
  EXPECT_GE(Clock::now() - start, 1490ms);
}

TEST(FakeDevice, DripSendsOneByteAtATimeAlsoFromMore) {
  FakeDevice device(test::uniqueLoopback());
  device.setScenario([](const RecordedRequest&) {
    Reply reply;
    reply.bytes = "HTTP";
    reply.dripInterval = 100ms;
    // The counter lives in the lambda and survives between calls: the first call gives "/1", the
    // second gives nullopt, which ends the reply. With "HTTP" that makes six bytes.
    reply.more = [n = 0]() mutable -> std::optional<std::string> {
      if (n++ == 0) return "/1";
      return std::nullopt;
    };
    reply.then = Reply::Then::Close;
    return reply;
  });
  RawClient client;
  client.connect(device);
  client.send(get("/"));
  const auto start = Clock::now();
  std::string arrived;
  int pieces = 0;
  // The limit on pieces ends the loop if the device stops sending; the comparison below then fails
  // instead of the test hanging.
  while (arrived.size() < 6 && pieces < 10) {
    const auto got = client.readOnce(Clock::now() + 5s);
    arrived += got.data;
    ++pieces;
  }
  EXPECT_EQ(arrived, "HTTP/1");
  // Five intervals between six bytes; timers never fire early, so this bound is safe.
  EXPECT_GE(Clock::now() - start, 490ms);
  // Each read returns what has arrived; with 100 ms between bytes they come in many pieces.
  EXPECT_GE(pieces, 3);
  EXPECT_EQ(client.read(5s).end, asio::error::eof);
}

TEST(FakeDevice, MoreChunksFollowTheBytesInOrder) {
  FakeDevice device(test::uniqueLoopback());
  device.setScenario([](const RecordedRequest&) {
    Reply reply;
    reply.bytes = "HTTP/1.1 200 OK\r\n\r\n";
    // The first call raises n to 1 and gives a block of 'b'. The second finds n equal to 1 and
    // gives an empty chunk, the third raises n to 3 and gives 'd', and the fourth ends the reply.
    // The empty chunk in the middle must not be taken for the end.
    reply.more = [n = 0]() mutable -> std::optional<std::string> {
      if (n == 3) return std::nullopt;
      return n++ == 1 ? std::string() : std::string(100000, static_cast<char>('a' + n));
    };
    reply.then = Reply::Then::Close;
    return reply;
  });
  RawClient client;
  client.connect(device);
  client.send(get("/"));
  const auto got = client.read(10s);
  EXPECT_EQ(got.end, asio::error::eof) << got.end.message();
  EXPECT_EQ(got.data, "HTTP/1.1 200 OK\r\n\r\n" + std::string(100000, 'b') + std::string(100000, 'd'));
}

// The destructor must cut connections at once, however the reply is going.
TEST(FakeDevice, DestructorReturnsPromptlyMidReply) {
  struct Case {
    const char* name;
    // Makes a new reply for each request, so state inside a reply is not shared between runs.
    std::function<Reply()> reply;
  };
  const std::vector<Case> cases{
      {"endless body",
       [] {
         Reply reply;
         reply.bytes = "HTTP/1.1 200 OK\r\n\r\n";
         reply.more = [] { return std::optional<std::string>(std::string(65536, 'x')); };
         return reply;
       }},
      {"endless empty chunks",
       [] {
         Reply reply;
         // No bytes are ever written here, so a device that asks for the next chunk without a
         // pause must still notice that it is being destroyed.
         reply.more = [] { return std::optional<std::string>(std::string()); };
         return reply;
       }},
      {"mid-drip",
       [] {
         Reply reply;
         // At 50 ms a byte this would take about 50 seconds, far beyond the 2 seconds allowed for
         // the destructor.
         reply.bytes = std::string(1000, 'x');
         reply.dripInterval = 50ms;
         return reply;
       }},
      {"long delay",
       [] {
         Reply reply = response("HTTP/1.1 200 OK", {}, "");
         reply.delay = 1h;
         return reply;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Held by pointer so that destruction happens at a chosen moment and can be timed, while the
    // client is still connected.
    auto device = std::make_unique<FakeDevice>(test::uniqueLoopback());
    device->setScenario([&](const RecordedRequest&) { return c.reply(); });
    RawClient client;
    client.connect(*device);
    client.send(get("/"));
    client.read(200ms, 1);  // the reply is under way (or waiting); the client stops reading
    const auto start = Clock::now();
    device.reset();
    EXPECT_LT(Clock::now() - start, 2s);
    // The connection is cut: reading what is left ends with EOF or a reset, not silence.
    Received got;
    // A read without a byte count returns only once it has an end, so a connection left open would
    // show up as timed_out after 2 seconds.
    for (int i = 0; i < 1000 && !got.end; ++i) got = client.read(2s);
    EXPECT_NE(got.end, asio::error::timed_out);
  }
}

TEST(FakeDevice, ScenarioExceptionIsRecordedAndResetsTheConnection) {
  FakeDevice device(test::uniqueLoopback());
  device.setScenario([](const RecordedRequest&) -> Reply { throw std::runtime_error("scenario broke"); });
  RawClient client;
  client.connect(device);
  client.send(get("/"));
  const auto got = client.read(5s);
  EXPECT_EQ(got.data, "");
  // An exception leaves no reply to send, so the client gets a reset with no bytes before it. The
  // message is kept in scenarioErrors, and the request still counts as recorded.
  EXPECT_EQ(got.end, asio::error::connection_reset) << got.end.message();
  EXPECT_EQ(device.scenarioErrors(), std::vector<std::string>{"scenario broke"});
  EXPECT_EQ(device.requests().size(), 1u);

  // The device itself keeps serving.
  device.setScenario(standardDevice("N1", "X"));
  RawClient next;
  next.connect(device);
  next.send(get("/"));
  EXPECT_TRUE(readResponse(next).starts_with("HTTP/1.1 404 Not Found\r\n"));
}

TEST(FakeDevice, OversizedRequestHeadClosesTheConnection) {
  // One line has 1010 bytes, so the 1100 lines sent below come to about 1.11 MB of head.
  const std::string field = "X-Fill: " + std::string(1000, 'f') + "\r\n";
  struct Case {
    const char* name;
    const char* ending;
  };
  const std::vector<Case> cases{{"head without an end", ""}, {"complete head", "\r\n"}};
  FakeDevice device(test::uniqueLoopback());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client;
    client.connect(device);
    // The device may cut the connection while the client is still writing, so write errors are
    // collected here instead of thrown. Such an error is as good a result as an EOF or a reset on
    // the later read.
    boost::system::error_code ec;
    asio::write(client.stream(), asio::buffer(std::string("GET / HTTP/1.1\r\n")), ec);
    for (int i = 0; i < 1100 && !ec; ++i) asio::write(client.stream(), asio::buffer(field), ec);
    if (!ec) asio::write(client.stream(), asio::buffer(std::string(c.ending)), ec);
    Received got;
    if (!ec) got = client.read(5s);
    EXPECT_TRUE(ec || got.end == asio::error::eof || got.end == asio::error::connection_reset)
        << got.end.message();
    // The head must be neither answered nor recorded, not even when it is complete.
    EXPECT_EQ(got.data, "");
  }
  EXPECT_TRUE(device.requests().empty());
}

TEST(FakeDevice, BindFailureThrowsAndTheAddressIsReusableAtOnce) {
  const std::string address = test::uniqueLoopback();
  // An optional allows the device to be destroyed in the middle of the test, which frees the
  // address for the restart.
  std::optional<FakeDevice> first(std::in_place, address, 28889);
  // The first device still holds this address and port, so the second bind has to fail.
  EXPECT_THROW(FakeDevice(address, 28889), std::runtime_error);
  EXPECT_THROW(FakeDevice("not an address", 28889), std::runtime_error);
  {
    // A connection closed by the device leaves TIME_WAIT behind, which must not stop a restart.
    first->setScenario([](const RecordedRequest&) {
      Reply reply = response("HTTP/1.1 200 OK", {}, "");
      reply.then = Reply::Then::Close;
      return reply;
    });
    RawClient client;
    client.connect(*first);
    client.send(get("/"));
    // Reads until the device has closed. The side that closes first is the one left with
    // TIME_WAIT, and here that must be the device.
    client.read(5s);
  }
  first.reset();
  FakeDevice again(address, 28889);
  RawClient client;
  client.connect(again);
  client.send(get("/"));
  // Without a scenario the device answers this path with 404, which is enough to show that it is
  // serving.
  EXPECT_TRUE(readResponse(client).starts_with("HTTP/1.1 404 Not Found\r\n"));
}

TEST(FakeDevice, ListensOnIpv6AndOnAnEphemeralPort) {
  // Port 0 lets the system choose a free port. The device must then report the port it really got,
  // both in port() and in baseUrl(), where the IPv6 address stands without brackets.
  FakeDevice device("::1", 0);
  EXPECT_NE(device.port(), 0);
  EXPECT_EQ(device.baseUrl(), "http://::1:" + std::to_string(device.port()));
  RawClient client;
  client.connect(device);
  client.send(get("/"));
  EXPECT_TRUE(readResponse(client).starts_with("HTTP/1.1 404 Not Found\r\n"));
}

TEST(FakeDevice, WaitForRequestsGivesUpAtTheLimit) {
  FakeDevice device(test::uniqueLoopback());
  const auto start = Clock::now();
  // Running out of time is not an error: the call just returns, so callers have to check the
  // recorded requests themselves.
  device.waitForRequests(1, 200ms);
  EXPECT_GE(Clock::now() - start, 190ms);
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_TRUE(device.requests().empty());
}

TEST(FakeDevice, ReplyBuilders) {
  EXPECT_EQ(response("HTTP/1.1 302 Found", {{"Location", "/home"}}, "x").bytes,
            "HTTP/1.1 302 Found\r\nLocation: /home\r\nContent-Length: 1\r\n\r\nx");
  // A Content-Length passed in by the caller, in any letter case, is kept even if it is wrong, and
  // no second one is added. This lets a scenario announce 9 bytes and send 1.
  EXPECT_EQ(response("HTTP/1.1 200 OK", {{"content-length", "9"}}, "x").bytes,
            "HTTP/1.1 200 OK\r\ncontent-length: 9\r\n\r\nx");
  EXPECT_EQ(response("HTTP/1.1 200 OK", {}, "xy", false).bytes, "HTTP/1.1 200 OK\r\n\r\nxy");
  EXPECT_EQ(jsonResponse("{}", {{"Content-Encoding", "gzip"}}).bytes,
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\n"
            "Content-Length: 2\r\n\r\n{}");
}

TEST(FakeDevice, GzipBytesInflateToThePlainText) {
  for (const std::string& plain : {std::string(), std::string("{\"nodeID\":\"N1\"}"), std::string(300000, 'z')}) {
    SCOPED_TRACE(plain.size());
    const std::string packed = gzipBytes(plain);
    // Even empty input gives a gzip header of 10 bytes and a trailer of 8, so 18 is the lower
    // bound. The two bytes checked next are the gzip signature.
    ASSERT_GE(packed.size(), 18u);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
    z_stream z{};
    // The 15 is the largest window size, and adding 16 makes zlib accept the gzip format only.
    ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    // The 16 spare bytes give the empty text a real output buffer and leave room for surplus
    // output to show up in the comparison.
    std::string out(plain.size() + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // With Z_FINISH everything has to fit into one call, so Z_STREAM_END also says that the stream
    // was complete and its checksum matched.
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_EQ(out, plain);
  }
}

TEST(FakeDevice, TlsHandshakeSucceedsWithTheTestCa) {
  test::TempDir dir;
  const std::string address = test::uniqueLoopback();
  const std::string script = GETID_MAKE_TEST_CA;
  // The script must succeed first, because the certificate, key and CA file used below are read
  // from this directory.
  ASSERT_EQ(std::system((script + " '" + dir.path().string() + "' " + address).c_str()), 0);
  FakeDevice device(address, 28889,
                    TlsFiles{(dir.path() / "server.pem").string(), (dir.path() / "server.key").string()});
  EXPECT_EQ(device.baseUrl(), "https://" + address + ":28889");

  asio::ssl::context context(asio::ssl::context::tls_client);
  context.load_verify_file((dir.path() / "ca.pem").string());
  context.set_verify_mode(asio::ssl::verify_peer);
  // Checks the certificate against the address as well, so a certificate issued for another host
  // would fail the handshake even if the CA matches.
  context.set_verify_callback(asio::ssl::host_name_verification(address));
  BasicClient<asio::ssl::stream<tcp::socket>> client(context);
  client.connect(device);
  client.stream().handshake(asio::ssl::stream_base::client);
  client.send(get("/api/node/info"));
  const std::string expected = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n";
  // The connection stays open after the reply, so the read asks for exactly the expected size
  // instead of waiting out its limit.
  EXPECT_EQ(client.read(5s, expected.size()).data, expected);
  ASSERT_EQ(device.requests().size(), 1u);
  // The record holds the request as it was before encryption, the same as on a plain connection.
  EXPECT_EQ(device.requests()[0].raw, get("/api/node/info"));
}

// The demo program, run as a person would, with its output in files.
class DemoProgram {
 public:
  explicit DemoProgram(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>(GETID_FAKE_DEVICE_PROGRAM)};
    // The strings are moved into args_ first and the loop runs over that member, so the pointers
    // in argv refer to storage this object owns.
    for (auto& a : args_ = std::move(args)) argv.push_back(a.data());
    // The argument list has to end with a null pointer, as posix_spawn requires.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // On failure pid_ is set back to -1, so that started() returns false and the destructor sends
    // no signal.
    if (posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
  }
  // Ends a program that stop() has not already collected, and waits for it so that no zombie
  // remains. The members are destroyed after this body, so the output directory goes away only
  // once the program has ended.
  ~DemoProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // Exit status after SIGINT (or on its own), -1 if it did not end within the limit.
  int stop(bool interrupt, std::chrono::milliseconds limit) {
    // Needs a started program that has not been collected yet. Without the interrupt the call just
    // waits for the program to end by itself.
    if (interrupt) ::kill(pid_, SIGINT);
    const auto deadline = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < deadline) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // Once collected, the process ID may be given to another process, so it is forgotten here
        // and the destructor does not signal it.
        pid_ = -1;
        // Death by a signal is reported as 128 plus its number, as shells do; SIGKILL, number 9,
        // gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    // pid_ is kept on a timeout, so the destructor can still kill the program.
    return -1;
  }
  std::string stdoutText() const { return slurp(out()); }
  std::string stderrText() const { return slurp(err()); }
  bool waitForOutput(std::chrono::milliseconds limit) const {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      // Waits for a line end and not just for some text, so a half-written first line is not taken
      // for the whole.
      if (stdoutText().find('\n') != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

 private:
  // A file that cannot be opened gives an empty text, so polling may start before the program has
  // written anything.
  static std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::filesystem::path out() const { return dir_.path() / "stdout"; }
  std::filesystem::path err() const { return dir_.path() / "stderr"; }
  test::TempDir dir_;
  std::vector<std::string> args_;
  pid_t pid_ = -1;
};

TEST(FakeDeviceProgram, ServesAStandardDeviceAndLogsRequestLinesButNoPassword) {
  const std::string address = test::uniqueLoopback();
  DemoProgram program({"--listen", address, "--port", "28889", "--node-id", "ABC123", "--oem",
                       "Tolvane", "--password", "s3cret-pw", "--delay", "50"});
  ASSERT_TRUE(program.started());
  // The first line of output serves as the sign that the program is listening; connecting earlier
  // could be refused.
  ASSERT_TRUE(program.waitForOutput(10s));
  EXPECT_NE(program.stdoutText().find("http://" + address + ":28889"), std::string::npos)
      << program.stdoutText();

  RawClient client;
  // The client's own connect() wants a FakeDevice object, but this device runs in another process,
  // so the socket is connected directly.
  client.stream().connect(tcp::endpoint(asio::ip::make_address(address), 28889));
  client.send(signin("s3cret-pw"));
  const std::string signedIn = readResponse(client);
  ASSERT_TRUE(signedIn.starts_with("HTTP/1.1 200 OK\r\n")) << signedIn;
  client.send(get("/api/node/info", "Cookie: " + setCookieOf(signedIn) + "\r\n"));
  EXPECT_TRUE(readResponse(client).ends_with("{\"nodeID\":\"ABC123\",\"osInfo\":{\"oemName\":\"Tolvane\"}}"));

  // The log is read only after the program has ended, so that it is complete. An interrupt counts
  // as a normal end, with status 0.
  EXPECT_EQ(program.stop(true, 10s), 0);
  const std::string log = program.stderrText();
  EXPECT_NE(log.find("POST /api/signin HTTP/1.1"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /api/node/info HTTP/1.1"), std::string::npos) << log;
  // The password was on the command line and in the sign-in body, and neither may reach the log.
  EXPECT_EQ(log.find("s3cret-pw"), std::string::npos) << log;
}

TEST(FakeDeviceProgram, RefusesBadArgumentsAndBusyAddresses) {
  const std::string address = test::uniqueLoopback();
  // Stays alive through all rows, so the last one finds its address and port taken.
  FakeDevice busy(address, 28889);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
  };
  // Status 2 stands for arguments the program cannot use, and 1 for valid arguments with an
  // address it cannot listen on.
  const std::vector<Case> cases{
      {"port not a number", {"--port", "http"}, 2},
      {"port out of range", {"--port", "65536"}, 2},
      {"negative delay", {"--delay", "-5"}, 2},
      {"unknown option", {"--verbose", "1"}, 2},
      {"missing value", {"--listen"}, 2},
      {"address in use", {"--listen", address, "--port", "28889"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoProgram program(c.args);
    ASSERT_TRUE(program.started());
    // No interrupt is sent, so the program has to give up by itself. One that kept serving would
    // yield -1 after 10 seconds.
    EXPECT_EQ(program.stop(false, 10s), c.status);
    EXPECT_FALSE(program.stderrText().empty());
  }
}

}  // namespace
}  // namespace getid::tools
