// Persistent connections: when one is kept, reused, retried or closed; concurrent lookups that
// share the pool but not their cookies; keep-alive; a process that ends mid-lookup.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "client_runtime.h"
#include "client_test_helpers.h"
#include "tcp_table.h"

namespace getid::test {
namespace {

using device::asyncGetId;
using device::getId;
using Connections = ClientTest;
using namespace std::chrono_literals;

// Runs real lookups against a FakeDevice and judges the client by what the device recorded: how
// many connections it accepted, which requests came and on which connection. A lookup is a sign-in
// followed by a node-information request, so requests appear in pairs unless one is retried or
// fails. The pool belongs to the process-wide ClientRuntime, so a connection left by one lookup
// can serve the next. Later tests run lookups in parallel, inspect the sockets themselves and end
// a child process in the middle of a lookup.
Reply closesWithoutReply() {
  Reply reply;
  reply.then = Reply::Then::Close;
  return reply;
}

// Replies with `first` to the first request of a path and `later` to the others.
tools::Scenario firstThen(std::string path, Reply first, Reply later, tools::Scenario others) {
  // The counter sits behind a shared pointer because the lambda captures by copy: copies of the
  // scenario then go on counting together, and its const call operator can still raise the count.
  auto seen = std::make_shared<std::atomic<int>>(0);
  return [=](const tools::RecordedRequest& request) {
    if (request.target != path) return others(request);
    // The increment yields the old value, so just the first matching request sees 0 and gets
    // `first`.
    return (*seen)++ == 0 ? first : later;
  };
}

TEST_F(Connections, NodeInfoReusesTheSigninConnectionOnlyAfterAnEmptyBody) {
  struct Case {
    const char* name;
    Reply signin;
    bool sameConnection;
  };
  // HTTP/1.0 closes after a reply by default; this field is what allows the connection to be kept.
  // The plain HTTP/1.0 case below is its counterpart.
  Reply http10KeepAlive = response("HTTP/1.0 200 OK", {{"Connection", "keep-alive"}}, "");
  const Case cases[] = {
      {"empty body", signinOk(), true},
      {"length given as zero", response("HTTP/1.1 200 OK", {{"Content-Length", "0"}}, "", false), true},
      {"HTTP/1.0 keep-alive", http10KeepAlive, true},
      {"body never read", response("HTTP/1.1 200 OK", {}, "{\"ok\":true}"), false},
      {"chunked body", response("HTTP/1.1 200 OK", {{"Transfer-Encoding", "chunked"}}, "0\r\n\r\n", false), false},
      {"Connection: close", response("HTTP/1.1 200 OK", {{"Connection", "close"}}, ""), false},
      {"HTTP/1.0", response("HTTP/1.0 200 OK", {}, ""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device(address_);
    device.setScenario(byPath({{"/api/signin", c.signin}, {"/api/node/info", jsonResponse(kNodeInfoJson)}}));

    const auto result = getId(address_);

    ASSERT_TRUE(result) << messageOf(result);
    const auto requests = device.requests();
    // Checked before indexing: one sign-in and one node-information request, with no retry.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].connection == requests[0].connection, c.sameConnection);
  }
}

TEST_F(Connections, LaterLookupReusesThePooledConnection) {
  FakeDevice device(address_);
  device.setScenario(tools::standardDevice("N1", "X"));

  ASSERT_TRUE(getId(address_));
  ASSERT_TRUE(getId(address_));

  // Two lookups make four requests, all on the connection that the first sign-in opened.
  EXPECT_EQ(device.connectionsAccepted(), 1u);
  EXPECT_EQ(device.requests().size(), 4u);
}

TEST_F(Connections, ALookupThatKeepsNoConnectionClosesItAtItsEnd) {
  FakeDevice device(address_);
  device.setScenario(tools::standardDevice("N1", "X"));
  device::GetIdOptions once;
  once.keepConnection = false;

  ASSERT_TRUE(getId(address_, once));

  // Checked before the next lookup, which keeps its connection and would leave one idle.
  EXPECT_EQ(device::ClientRuntime::instance().pool().idleCount(), 0u);
  ASSERT_TRUE(getId(address_));
  // Had the first lookup left its connection open in the pool, the second would have used it and
  // the count would be 1.
  EXPECT_EQ(device.connectionsAccepted(), 2u);
  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[1].connection, requests[0].connection) << "within the lookup, the sign-in's is reused";
}

TEST_F(Connections, IdleConnectionClosedByTheDeviceIsNotUsed) {
  FakeDevice device(address_);
  Reply infoThenClose = jsonResponse(kNodeInfoJson);
  infoThenClose.then = Reply::Then::Close;  // without saying so in the reply
  device.setScenario(byPath({{"/api/signin", signinOk()}, {"/api/node/info", infoThenClose}}));
  ASSERT_TRUE(getId(address_));
  // Gives the device's close time to reach the client, so that the second lookup meets a
  // connection already closed rather than one closing under it.
  std::this_thread::sleep_for(50ms);

  const auto second = getId(address_);

  ASSERT_TRUE(second) << messageOf(second);
  // Requests 0 and 1 belong to the first lookup, on connection 0. Request 2 is the second sign-in,
  // and connection 1 means that it went out on a new one.
  EXPECT_EQ(device.requests().at(2).connection, 1);
}

TEST_F(Connections, NodeInfoIsSentAgainWhenItsReusedConnectionWasClosed) {
  FakeDevice device(address_);
  // The sign-in succeeds and leaves its connection for reuse. The first node-information request
  // is then dropped without a reply, and the next one is answered.
  device.setScenario(firstThen("/api/node/info", closesWithoutReply(), jsonResponse(kNodeInfoJson),
                               byPath({{"/api/signin", signinOk()}})));

  const auto result = getId(address_);

  ASSERT_TRUE(result) << messageOf(result);
  const auto requests = device.requests();
  // The sign-in, the dropped try and the repeated request.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].target, "/api/node/info");
  EXPECT_EQ(requests[1].connection, requests[0].connection) << "the first try reused the sign-in's";
  EXPECT_EQ(requests[2].target, "/api/node/info");
  EXPECT_NE(requests[2].connection, requests[1].connection);
}

TEST_F(Connections, WrittenSigninIsNotSentAgain) {
  FakeDevice device(address_);
  // The first lookup must succeed so that a connection is in the pool; the second sign-in is then
  // dropped after the device has received it.
  device.setScenario(firstThen("/api/signin", signinOk(), closesWithoutReply(),
                               byPath({{"/api/node/info", jsonResponse(kNodeInfoJson)}})));
  ASSERT_TRUE(getId(address_));

  const auto second = getId(address_);

  // The sign-in had reached the device, so the failure goes to the caller as EOF instead of
  // causing another try as it does for node information.
  EXPECT_EQ(messageOf(second), "Post \"http://" + address_ + ":28889/api/signin\": EOF");
  const auto requests = device.requests();
  ASSERT_EQ(requests.size(), 3u) << "one sign-in, no second try";
  EXPECT_EQ(requests[2].connection, requests[1].connection) << "it went out on the pooled one";
}

// Runs `count` lookups at once and waits for all of them.
std::vector<device::GetIdResult> lookupsAtOnce(const std::string& address, int count,
                                               std::function<device::GetIdOptions(int)> optionsFor) {
  // Guards the results and both counters, which the callbacks change by reference from the
  // client's thread while this one waits.
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<std::optional<device::GetIdResult>> results(count);
  int done = 0;
  int calledTwice = 0;
  for (int i = 0; i < count; ++i) {
    asyncGetId(address, optionsFor(i), [&, i](device::GetIdResult result) {
      std::lock_guard lock(mutex);
      // A second call for the same lookup would otherwise just overwrite the first result and go
      // unnoticed.
      if (results[i]) ++calledTwice;
      results[i] = std::move(result);
      ++done;
      // Notified with the mutex still held, so the waiting thread cannot return and destroy the
      // condition variable during this call.
      finished.notify_all();
    });
  }
  std::unique_lock lock(mutex);
  // `done` counts calls, not lookups, so a repeated call could stand in for a missing one. The
  // check of calledTwice and the "(no result)" entries bring that to light.
  EXPECT_TRUE(finished.wait_for(lock, 30s, [&] { return done >= count; }));
  EXPECT_EQ(calledTwice, 0);
  std::vector<device::GetIdResult> out;
  for (auto& r : results) out.push_back(r.value_or(std::unexpected(Error{"(no result)"})));
  return out;
}

TEST_F(Connections, ConcurrentLookupsShareThePoolButNotTheirCookies) {
  // Each lookup signs in with its own password and gets it back as its cookie; the node ID is
  // the Cookie field the device received, so a shared or mixed store would show.
  FakeDevice device(address_);
  device.setScenario([](const tools::RecordedRequest& request) {
    if (request.target == "/api/signin") {
      // Cuts the password out by position: 13 characters stand before it and 2 after it. For
      // {"password":"p7"}, 17 characters long, substr(13, 2) gives p7.
      const std::string password = request.body.substr(13, request.body.size() - 15);
      return signinOk({{"Set-Cookie", "sid=" + password + "; Path=/"}});
    }
    // Without a Cookie field the node ID becomes empty, which matches none of the expected values.
    Reply reply = jsonResponse(R"({"nodeID":")" + std::string(request.field("Cookie").value_or("")) + "\"}");
    reply.delay = 100ms;  // keeps the lookups overlapping
    return reply;
  });
  constexpr int kLookups = 64;

  const auto results = lookupsAtOnce(address_, kLookups, [](int i) {
    device::GetIdOptions options;
    options.password = "p" + std::to_string(i);
    return options;
  });

  for (int i = 0; i < kLookups; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(results[i]) << messageOf(results[i]);
    // Results are stored by the index of their lookup, not in order of completion, so entry i must
    // carry password i.
    EXPECT_EQ(results[i]->nodeId, "sid=p" + std::to_string(i));
  }
  // 64 sign-ins and 64 node-information requests; a retry would raise the total above 128.
  EXPECT_EQ(device.requests().size(), 2u * kLookups);
}

TEST_F(Connections, PoolKeepsTwoIdleConnectionsPerDevice) {
  FakeDevice device(address_);
  Reply slowInfo = jsonResponse(kNodeInfoJson);
  // Holds each lookup's connection busy long enough for the three to overlap, so that none can
  // borrow a connection another has finished with.
  slowInfo.delay = 300ms;
  device.setScenario(byPath({{"/api/signin", signinOk()}, {"/api/node/info", slowInfo}}));
  auto plain = [](int) { return device::GetIdOptions{}; };

  for (const auto& r : lookupsAtOnce(address_, 3, plain)) ASSERT_TRUE(r) << messageOf(r);
  ASSERT_EQ(device.connectionsAccepted(), 3u) << "three lookups at once need three connections";
  // Lets the first round's connections settle, two into the pool and one closed, before the second
  // round asks for them.
  std::this_thread::sleep_for(50ms);
  for (const auto& r : lookupsAtOnce(address_, 3, plain)) ASSERT_TRUE(r) << messageOf(r);

  // The second round takes the two idle connections and opens one more: 3 + 1 = 4.
  EXPECT_EQ(device.connectionsAccepted(), 4u) << "two were kept, the third was closed";
}

TEST_F(Connections, BlockingLookupsFromManyThreadsAlongsideAsyncOnesAllSucceed) {
  // A blocking lookup carries the event loop on its own thread until another thread needs it;
  // the pool and the loop must still be used by one thread at a time.
  FakeDevice device(address_);
  device.setScenario([](const tools::RecordedRequest& request) {
    if (request.target == "/api/signin") {
      const std::string password = request.body.substr(13, request.body.size() - 15);
      return signinOk({{"Set-Cookie", "sid=" + password + "; Path=/"}});
    }
    return jsonResponse(R"({"nodeID":")" + std::string(request.field("Cookie").value_or("")) + "\"}");
  });
  constexpr int kThreads = 8;
  constexpr int kEach = 25;
  // Raised by all the threads at once, hence atomic; it is read after they have been joined.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        device::GetIdOptions options;
        // Thread and turn make each password unique, such as p3-17, so a cookie from another
        // blocking lookup is noticed.
        options.password = "p" + std::to_string(t) + "-" + std::to_string(i);
        const auto result = getId(address_, options);
        if (!result || result->nodeId != "sid=" + *options.password) ++wrong;
        // Halfway through one thread starts asynchronous lookups, which take the loop over.
        if (t == 0 && i == kEach / 2) {
          const auto async = lookupsAtOnce(address_, 4, [](int) {
            device::GetIdOptions plain;
            plain.password = "async";
            return plain;
          });
          for (const auto& r : async)
            if (!r || r->nodeId != "sid=async") ++wrong;
        }
      }
    });
  }
  // The threads use locals of this test by reference, so they must end before it does.
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(wrong.load(), 0);
  // 8 threads with 25 lookups each, plus the 4 asynchronous ones, at two requests each: 2 * 204 =
  // 408.
  EXPECT_EQ(device.requests().size(), 2u * (kThreads * kEach + 4));
}

TEST_F(Connections, DoneRunsOnTheClientThread) {
  FakeDevice device(address_);
  std::promise<std::thread::id> ranOn;
  asyncGetId(address_, {}, [&](device::GetIdResult) { ranOn.set_value(std::this_thread::get_id()); });
  // Taking the future after the lookup has started loses nothing: the promise keeps a value that
  // was set earlier.
  auto future = ranOn.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_NE(future.get(), std::this_thread::get_id());
}

// The client's own side of its open connections to address:28889: the timer kind and its
// remaining time in clock ticks.
std::vector<std::pair<int, long>> keepAliveTimers(const std::string& address) {
  std::vector<std::pair<int, long>> timers;
  // Sockets of other processes may go to the same address and port, so those not held by this
  // process are left out.
  for (const test::TcpSocket& socket : test::tcpSocketsTo(address, 28889))
    if (socket.state == 1 && test::heldByThisProcess(socket)) timers.emplace_back(socket.timer, socket.timerTicks);
  return timers;
}

TEST_F(Connections, OpenConnectionsProbeWithKeepAliveEveryThirtySeconds) {
  FakeDevice device(address_);
  ASSERT_TRUE(getId(address_));
  std::this_thread::sleep_for(100ms);

  const auto timers = keepAliveTimers(address_);

  ASSERT_EQ(timers.size(), 1u) << "the pooled connection";
  EXPECT_EQ(timers[0].first, 2) << "keep-alive timer armed";
  // At 100 ticks a second the remaining time must lie above 25 and at most at 30 seconds: the
  // timer was set to 30 and has run for less than 5.
  EXPECT_GT(timers[0].second, 25 * 100);
  EXPECT_LE(timers[0].second, 30 * 100);
}

// A child process (the window starts a browser) must not inherit a connection: its copy would
// keep the connection open after the client has closed it.
TEST_F(Connections, ConnectionsAreClosedOnExec) {
  FakeDevice device(address_);
  ASSERT_TRUE(getId(address_));
  ASSERT_EQ(device::ClientRuntime::instance().pool().idleCount(), 1u);

  int toDevice = 0;
  // Tries descriptor numbers one by one. getpeername fails for those that are closed or are not
  // connected sockets, and these are skipped.
  for (int fd = 0; fd < 1024; ++fd) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // The port picks out the client's end: at the accepting end of a connection the peer is the
    // client, with a port of its own.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET ||
        ntohs(peer.sin_port) != 28889)
      continue;
    char text[INET_ADDRSTRLEN];
    if (address_ != inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text)) continue;
    ++toDevice;
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
  }
  // Without this count the test would also pass if the loop had found no connection to check.
  EXPECT_EQ(toDevice, 1);
}

TEST_F(Connections, ProcessEndingMidLookupDoesNotWait) {
  // The lookup runs in a child, so that a hang at exit can be noticed and ended from here instead
  // of blocking the test program.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A lookup that would wait for its full limit, then an ordinary exit with static destructors.
    FakeDevice device(uniqueLoopback(2));
    Reply never;
    never.silent = true;
    device.setScenario([never](const tools::RecordedRequest&) { return never; });
    device::GetIdOptions options;
    options.signinLimit = 60s;
    asyncGetId(uniqueLoopback(2), options, [](device::GetIdResult) {});
    // Waits until the request has arrived, so that the exit falls in the middle of the lookup and
    // not before it.
    device.waitForRequests(1, 5s);
    // std::exit runs static destructors but not those of locals, so the device is not torn down
    // first, which might end the lookup early. Code 3 tells the parent that the wait did not end
    // with exactly one request.
    std::exit(device.requests().size() == 1 ? 0 : 3);
  }
  int status = 0;
  pid_t ended = 0;
  for (auto deadline = Clock::now() + 10s; Clock::now() < deadline && ended == 0;) {
    // WNOHANG makes waitpid return 0 while the child still runs, so the loop can give up after 10
    // seconds, well before the lookup's own limit of 60.
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(20ms);
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    // Collects the killed child so that it does not remain as a zombie.
    waitpid(child, &status, 0);
    FAIL() << "the process hung at exit";
  }
  // False if a signal ended the child, in which case there is no exit code to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace getid::test
