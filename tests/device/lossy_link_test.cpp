// The device client over a lossy link: inside the test's own network namespace, nftables drops
// a share of the packets toward the fake device while hundreds of lookups run at once. Every
// lookup must end, within its time limits, either with the right node ID or in the client's
// time-out form, and none may leave a descriptor behind.
#include <condition_variable>
#include <future>
#include <algorithm>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "client_test_helpers.h"
#include "descriptors.h"
#include "packet_loss.h"

namespace getid::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDevice = "10.200.0.2";  // behind the lossy link
constexpr const char* kWarmUpDevice = "10.200.0.3";
constexpr std::size_t kLookups = 500;
constexpr std::size_t kInFlight = 250;
// Timer and scheduling slack on top of each of the client's own bounds.
constexpr auto kMargin = 500ms;
const auto kSigninBound = device::GetIdOptions{}.signinLimit;
const auto kNodeInfoBound = device::GetIdOptions{}.nodeInfoLimit;

std::string passwordFor(std::size_t index) { return "pw" + std::to_string(index); }
std::string nodeIdFor(std::size_t index) { return "N" + std::to_string(7'000'000 + index); }

// Each lookup signs in with a password of its own and gets a cookie naming it back; the node
// information answers with the ID of the lookup the cookie names. A reply that reached the
// wrong lookup, or a cookie lost on the way, shows as a wrong ID or a 401.
tools::Scenario perLookupDevice() {
  return [](const tools::RecordedRequest& request) -> Reply {
    auto digitsAfter = [](std::string_view text, std::string_view marker) -> std::optional<std::size_t> {
      const auto at = text.find(marker);
      if (at == std::string_view::npos) return std::nullopt;
      std::size_t value = 0, i = at + marker.size();
      if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
      for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10 + static_cast<std::size_t>(text[i] - '0');
      return value;
    };
    const auto unauthorized = response("HTTP/1.1 401 Unauthorized", {}, "");
    if (request.method == "POST" && request.target == "/api/signin") {
      const auto index = digitsAfter(request.body, "{\"password\":\"pw");
      if (!index) return unauthorized;
      return signinOk({{"Set-Cookie", "lookup=" + std::to_string(*index) + "; Path=/"}});
    }
    if (request.method == "GET" && request.target == "/api/node/info") {
      const auto index = digitsAfter(request.field("Cookie").value_or(""), "lookup=");
      if (!index) return unauthorized;
      return jsonResponse(R"({"nodeID":")" + nodeIdFor(*index) + R"(","osInfo":{"oemName":"Acme"}})");
    }
    return response("HTTP/1.1 404 Not Found", {}, "");
  };
}

struct Ended {
  device::GetIdResult result;
  Clock::duration took;
};

// Runs `count` lookups against `address`, `inFlight` at a time, each with the password of its
// index; waits at most `limit` for all of them. A lookup that never ends stays nullopt.
std::vector<std::optional<Ended>> runBatch(const std::string& address, std::size_t count,
                                           std::size_t inFlight, Clock::duration limit) {
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t pending = 0;
    std::vector<std::optional<Ended>> ended;
  };
  // Shared with the callbacks, which may outlive this call when a lookup hangs.
  auto state = std::make_shared<State>();
  state->ended.resize(count);
  const auto giveUp = Clock::now() + limit;
  std::unique_lock lock(state->mutex);
  for (std::size_t index = 0; index < count; ++index) {
    if (!state->changed.wait_until(lock, giveUp, [&] { return state->pending < inFlight; })) break;
    ++state->pending;
    lock.unlock();
    device::GetIdOptions options;
    options.password = passwordFor(index);
    const auto started = Clock::now();
    device::asyncGetId(address, options, [state, index, started](device::GetIdResult result) {
      const auto took = Clock::now() - started;
      std::lock_guard guard(state->mutex);
      state->ended[index] = Ended{std::move(result), took};
      --state->pending;
      state->changed.notify_all();
    });
    lock.lock();
  }
  state->changed.wait_until(lock, giveUp, [&] { return state->pending == 0; });
  return state->ended;
}

std::string ms(Clock::duration d) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
}

struct Rate {
  const char* name;
  int percent;
  // Shares of the lookups that must find their ID; wide, as they ride on the kernel's
  // retransmission timers.
  double minFound, maxFound;
  // The share of the packets toward the device that nftables must have dropped.
  double minDropped, maxDropped;
  // Resets by the device's TCP stack: rare, and none where no packet gets through.
  std::size_t maxResets;
};

const Rate kRates[] = {
    {"FivePercent", 5, 0.90, 1.0, 0.02, 0.09, kLookups / 50},
    {"ThirtyPercent", 30, 0.05, 1.0, 0.24, 0.36, kLookups / 50},
    {"AllPackets", 100, 0.0, 0.0, 1.0, 1.0, 0},
};

void PrintTo(const Rate& rate, std::ostream* out) { *out << rate.percent << " % lost"; }

class LossyLink : public ClientTest, public ::testing::WithParamInterface<Rate> {
 protected:
  void SetUp() override { ASSERT_TRUE(inTestNetns()) << "must run inside support/run_in_netns"; }
};

TEST_P(LossyLink, EveryLookupEndsFoundOrTimedOutWithinItsBoundsAndLeaksNoDescriptor) {
  const Rate& rate = GetParam();
  const std::string base = std::string("http://") + kDevice + ":28889";
  // The client's time-out forms, the only failures a link that merely loses packets may give.
  const std::string awaitingHead =
      ": deadline exceeded (time limit of the client exceeded while awaiting response headers)";
  const std::string readingBody =
      ": deadline exceeded (time limit of the client exceeded while reading the response body)";
  const std::string signinTimeout = "Post \"" + base + "/api/signin\"" + awaitingHead;
  const std::string nodeInfoTimeouts[] = {
      "Get \"" + base + "/api/node/info\"" + awaitingHead,
      "Get \"" + base + "/api/node/info\"" + readingBody,
  };
  // With the handshake's last ACK lost, the device's TCP stack now and then resets a connection
  // still half open on its side (TcpExtEmbryonicRsts) before the device has read a byte; the
  // client reports that as it came.
  const std::string signinResets[] = {
      "Post \"" + base + "/api/signin\": read: connection reset by peer",
      "Post \"" + base + "/api/signin\": write: connection reset by peer",
  };
  const std::string nodeInfoResets[] = {
      "Get \"" + base + "/api/node/info\": read: connection reset by peer",
      "Get \"" + base + "/api/node/info\": write: connection reset by peer",
  };
  auto isOneOf = [](const std::string& message, const auto& forms) {
    return std::ranges::find(forms, message) != std::ranges::end(forms);
  };

  {
    // The client's own thread (which asyncGetId starts) exists before the count, as after it,
    // and runs the pool's evictions while the test waits.
    FakeDevice warmUp(kWarmUpDevice);
    std::promise<device::GetIdResult> answer;
    device::asyncGetId(kWarmUpDevice, {.password = "870293"},
                       [&answer](device::GetIdResult result) { answer.set_value(std::move(result)); });
    const auto result = answer.get_future().get();
    ASSERT_TRUE(result) << messageOf(result);
  }
  const std::size_t descriptorsBefore = settledDescriptors();

  std::vector<std::optional<Ended>> batch;
  PacketLoss::Counts packets;
  std::size_t requestsReceived = 0;
  const auto batchStarted = Clock::now();
  {
    FakeDevice device(kDevice);
    device.setScenario(perLookupDevice());
    {
      PacketLoss loss(kDevice, rate.percent);
      // Bounded: at most count / inFlight rounds of the longest lookup the bounds allow.
      const auto longest = kSigninBound + kNodeInfoBound + 2 * kMargin;
      batch = runBatch(kDevice, kLookups, kInFlight, (kLookups / kInFlight + 1) * longest);
      packets = loss.counts();
    }
    requestsReceived = device.requests().size();
  }
  const auto batchTook = Clock::now() - batchStarted;
  const std::size_t descriptorsAfter = settledDescriptors();

  // Outcomes by kind, with the shortest and longest time each took from start to end.
  struct Tally {
    std::size_t count = 0;
    Clock::duration shortest = Clock::duration::max(), longest{};
    void add(Clock::duration took) {
      ++count;
      shortest = std::min(shortest, took);
      longest = std::max(longest, took);
    }
    std::string span() const { return count ? ms(shortest) + " to " + ms(longest) : "-"; }
  };
  Tally found, signinTimedOut, nodeInfoTimedOut, signinReset, nodeInfoReset;
  std::size_t unended = 0, wrongId = 0, other = 0;
  std::vector<std::string> strange;  // the first few outcomes of no allowed form
  auto note = [&strange](std::string what) {
    if (strange.size() < 5) strange.push_back(std::move(what));
  };
  for (std::size_t index = 0; index < batch.size(); ++index) {
    if (!batch[index]) {
      ++unended;
      continue;
    }
    const auto& [result, took] = *batch[index];
    if (result) {
      if (result->nodeId == nodeIdFor(index) && result->oemName == "Acme") {
        found.add(took);
      } else {
        ++wrongId;
        note("lookup " + std::to_string(index) + " got " + result->oemName + "/" + result->nodeId);
      }
      continue;
    }
    const std::string& message = result.error().message;
    if (message == signinTimeout) {
      signinTimedOut.add(took);
    } else if (isOneOf(message, nodeInfoTimeouts)) {
      nodeInfoTimedOut.add(took);
    } else if (isOneOf(message, signinResets)) {
      signinReset.add(took);
    } else if (isOneOf(message, nodeInfoResets)) {
      nodeInfoReset.add(took);
    } else {
      ++other;
      note("lookup " + std::to_string(index) + " after " + ms(took) + ": " + message);
    }
  }
  std::cout << "[ figures  ] " << rate.percent << " % lost: " << batch.size() << " lookups; found "
            << found.count << " (" << found.span() << "); sign-in time-outs " << signinTimedOut.count
            << " (" << signinTimedOut.span() << "); node-information time-outs "
            << nodeInfoTimedOut.count << " (" << nodeInfoTimedOut.span() << "); resets "
            << signinReset.count << " at sign-in (" << signinReset.span() << "), "
            << nodeInfoReset.count << " at node information (" << nodeInfoReset.span() << "); other "
            << other << ", wrong IDs " << wrongId << ", unended " << unended << "; descriptors "
            << descriptorsBefore << " before, " << descriptorsAfter << " after; packets toward the device "
            << packets.seen << ", dropped " << packets.dropped << "; requests received "
            << requestsReceived << "; batch " << ms(batchTook) << std::endl;
  for (const auto& s : strange) ADD_FAILURE() << s;

  EXPECT_EQ(unended, 0u) << "lookups that never ended";
  EXPECT_EQ(wrongId, 0u) << "lookups that got another lookup's data";
  EXPECT_EQ(other, 0u) << "outcomes of no allowed form";
  EXPECT_EQ(found.count + signinTimedOut.count + nodeInfoTimedOut.count + signinReset.count +
                nodeInfoReset.count,
            kLookups);
  EXPECT_GE(found.count, static_cast<std::size_t>(rate.minFound * kLookups));
  EXPECT_LE(found.count, static_cast<std::size_t>(rate.maxFound * kLookups));
  EXPECT_LE(signinReset.count + nodeInfoReset.count, rate.maxResets);

  // No step outlasts its bound: a sign-in failure ends within the sign-in bound, anything
  // later within both bounds together.
  const auto bothBounds = kSigninBound + kNodeInfoBound + 2 * kMargin;
  EXPECT_LE(found.longest, bothBounds);
  EXPECT_LE(signinTimedOut.longest, kSigninBound + kMargin);
  EXPECT_LE(signinReset.longest, kSigninBound + kMargin);
  EXPECT_LE(nodeInfoTimedOut.longest, bothBounds);
  EXPECT_LE(nodeInfoReset.longest, bothBounds);
  // And no time-out comes before its bound has passed.
  if (signinTimedOut.count) {
    EXPECT_GE(signinTimedOut.shortest, kSigninBound);
  }
  if (nodeInfoTimedOut.count) {
    EXPECT_GE(nodeInfoTimedOut.shortest, kNodeInfoBound);
  }

  // The link really lost about the share it was set to.
  ASSERT_GT(packets.seen, 0u);
  const double droppedShare = static_cast<double>(packets.dropped) / static_cast<double>(packets.seen);
  EXPECT_GE(droppedShare, rate.minDropped) << packets.dropped << " of " << packets.seen;
  EXPECT_LE(droppedShare, rate.maxDropped) << packets.dropped << " of " << packets.seen;
  if (rate.percent == 100) {
    EXPECT_EQ(requestsReceived, 0u) << "a request crossed a dead link";
  }

  // The device closed its ends, so the pool must have let go of every idle connection to it.
  EXPECT_EQ(descriptorsAfter, descriptorsBefore);
}

INSTANTIATE_TEST_SUITE_P(Rates, LossyLink, ::testing::ValuesIn(kRates),
                         [](const ::testing::TestParamInfo<Rate>& info) { return info.param.name; });

}  // namespace
}  // namespace getid::test
