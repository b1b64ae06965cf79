#pragma once
// The batch that the link-fault suites run through a damaged link: hundreds of lookups at once
// against a fake device that answers each with an ID of its own, and the outcomes sorted by
// the forms a link that only loses or delays packets may give.
#include <algorithm>
#include <condition_variable>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client_test_helpers.h"

namespace getid::test {

using namespace std::chrono_literals;

constexpr std::size_t kLookups = 500;
constexpr std::size_t kInFlight = 250;
// Timer and scheduling slack on top of each of the client's own bounds.
constexpr auto kMargin = 500ms;
inline const auto kSigninBound = device::GetIdOptions{}.signinLimit;
inline const auto kNodeInfoBound = device::GetIdOptions{}.nodeInfoLimit;

inline std::string passwordFor(std::size_t index) { return "pw" + std::to_string(index); }
inline std::string nodeIdFor(std::size_t index) { return "N" + std::to_string(7'000'000 + index); }

// Each lookup signs in with a password of its own and gets a cookie naming it back; the node
// information answers with the ID of the lookup the cookie names. A reply that reached the
// wrong lookup, or a cookie lost on the way, shows as a wrong ID or a 401.
inline tools::Scenario perLookupDevice() {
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
inline std::vector<std::optional<Ended>> runBatch(const std::string& address, std::size_t count,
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

// The bound for a whole batch: at most count / inFlight rounds of the longest lookup the
// client's bounds allow.
inline Clock::duration batchLimit() {
  return (kLookups / kInFlight + 1) * (kSigninBound + kNodeInfoBound + 2 * kMargin);
}

inline std::string ms(Clock::duration d) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
}

// One lookup of a device at `address`, so that the client's own thread (which asyncGetId
// starts) exists before a descriptor count as after it, and runs the pool's evictions while the
// test waits.
inline ::testing::AssertionResult warmUpClient(const std::string& address) {
  FakeDevice warmUp(address);
  std::promise<device::GetIdResult> answer;
  device::asyncGetId(address, {.password = "870293"},
                     [&answer](device::GetIdResult result) { answer.set_value(std::move(result)); });
  const auto result = answer.get_future().get();
  if (!result) return ::testing::AssertionFailure() << messageOf(result);
  return ::testing::AssertionSuccess();
}

// Outcomes of one kind, with the shortest and longest time each took from start to end.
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

// A batch's outcomes by kind, against the device at `base` ("http://address:port").
struct BatchOutcomes {
  Tally found, signinTimedOut, nodeInfoTimedOut, signinReset, nodeInfoReset;
  std::size_t unended = 0, wrongId = 0, other = 0;
  std::vector<std::string> strange;  // the first few outcomes of no allowed form

  BatchOutcomes(const std::vector<std::optional<Ended>>& batch, const std::string& base) {
    // The client's time-out forms, the only failures a link that merely loses or delays
    // packets may give.
    const std::string awaitingHead =
        ": deadline exceeded (time limit of the client exceeded while awaiting response headers)";
    const std::string readingBody =
        ": deadline exceeded (time limit of the client exceeded while reading the response body)";
    const std::string signinTimeout = "Post \"" + base + "/api/signin\"" + awaitingHead;
    const std::string nodeInfoTimeouts[] = {
        "Get \"" + base + "/api/node/info\"" + awaitingHead,
        "Get \"" + base + "/api/node/info\"" + readingBody,
    };
    // With the handshake's last ACK lost, the device's TCP stack now and then resets a
    // connection still half open on its side (TcpExtEmbryonicRsts) before the device has read
    // a byte; the client reports that as it came.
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
    auto note = [this](std::string what) {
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
  }

  std::size_t ended() const {
    return found.count + signinTimedOut.count + nodeInfoTimedOut.count + signinReset.count +
           nodeInfoReset.count;
  }

  // One line of figures for the log, after `what` (e.g. "5 % lost").
  void print(const std::string& what, std::size_t lookups, const std::string& more) const {
    std::cout << "[ figures  ] " << what << ": " << lookups << " lookups; found " << found.count
              << " (" << found.span() << "); sign-in time-outs " << signinTimedOut.count << " ("
              << signinTimedOut.span() << "); node-information time-outs " << nodeInfoTimedOut.count
              << " (" << nodeInfoTimedOut.span() << "); resets " << signinReset.count
              << " at sign-in (" << signinReset.span() << "), " << nodeInfoReset.count
              << " at node information (" << nodeInfoReset.span() << "); other " << other
              << ", wrong IDs " << wrongId << ", unended " << unended << "; " << more << std::endl;
  }

  // What holds for every link that only loses or delays packets: each lookup ended, in an
  // allowed form, and no step outlasted its bound nor timed out before it.
  void expectEveryLookupEndedWithinItsBounds(std::size_t lookups) const {
    for (const auto& s : strange) ADD_FAILURE() << s;
    EXPECT_EQ(unended, 0u) << "lookups that never ended";
    EXPECT_EQ(wrongId, 0u) << "lookups that got another lookup's data";
    EXPECT_EQ(other, 0u) << "outcomes of no allowed form";
    EXPECT_EQ(ended(), lookups);

    // A sign-in failure ends within the sign-in bound, anything later within both bounds
    // together.
    const auto bothBounds = kSigninBound + kNodeInfoBound + 2 * kMargin;
    EXPECT_LE(found.longest, bothBounds);
    EXPECT_LE(signinTimedOut.longest, kSigninBound + kMargin);
    EXPECT_LE(signinReset.longest, kSigninBound + kMargin);
    EXPECT_LE(nodeInfoTimedOut.longest, bothBounds);
    EXPECT_LE(nodeInfoReset.longest, bothBounds);
    if (signinTimedOut.count) {
      EXPECT_GE(signinTimedOut.shortest, kSigninBound);
    }
    if (nodeInfoTimedOut.count) {
      EXPECT_GE(nodeInfoTimedOut.shortest, kNodeInfoBound);
    }
  }
};

}  // namespace getid::test
