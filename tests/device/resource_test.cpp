// Thousands of lookups in one process, successes and every kind of failure mixed, leave the open
// file descriptors and the resident memory where the first hundred left them: nothing a lookup
// acquires outlives it except the pooled idle connections.
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "client_test_helpers.h"

namespace getid::test {
namespace {

using namespace std::chrono_literals;

enum class Kind { Success, Unauthorized, Refused, Reset, BadJson };
constexpr std::array kKinds = {Kind::Success, Kind::Unauthorized, Kind::Refused, Kind::Reset,
                               Kind::BadJson};

std::size_t openDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The descriptor count once closes still under way have landed: stable for 200 ms, or after 5 s.
std::size_t settledDescriptors() {
  std::size_t last = openDescriptors();
  auto stableSince = Clock::now();
  const auto giveUp = Clock::now() + 5s;
  while (Clock::now() - stableSince < 200ms && Clock::now() < giveUp) {
    std::this_thread::sleep_for(20ms);
    const std::size_t now = openDescriptors();
    if (now != last) stableSince = Clock::now();
    last = now;
  }
  return last;
}

// One device answers by the password it receives (success, 401, reset, a body that is no JSON);
// the sign-in hands the verdict to the node-information request in a cookie. Nothing listens
// at the second address.
tools::Scenario byPassword() {
  return [](const tools::RecordedRequest& request) -> Reply {
    if (request.target == "/api/signin") {
      if (request.body.find("\"401\"") != std::string::npos) return response("HTTP/1.1 401 Unauthorized", {}, "");
      if (request.body.find("\"reset\"") != std::string::npos) {
        Reply reset;
        reset.then = Reply::Then::Reset;
        return reset;
      }
      const bool bad = request.body.find("\"bad\"") != std::string::npos;
      return signinOk({{"Set-Cookie", bad ? "kind=bad; Path=/" : "kind=ok; Path=/"}});
    }
    if (request.field("Cookie") == "kind=bad") return jsonResponse("<html>");
    return jsonResponse(kNodeInfoJson);
  };
}

struct Lookup {
  std::string address, password, message;
};

class ManyLookups : public ClientTest {
 protected:
  Lookup lookupOf(Kind kind) const {
    switch (kind) {
      case Kind::Success: return {device_, "ok", "(success)"};
      case Kind::Unauthorized: return {device_, "401", "401 Unauthorized"};
      case Kind::Refused:
        return {nothing_, "ok", "Post \"http://" + nothing_ + ":28889/api/signin\": connect: connection refused"};
      case Kind::Reset:
        return {device_, "reset", "Post \"http://" + device_ + ":28889/api/signin\": read: connection reset by peer"};
      case Kind::BadJson: return {device_, "bad", "invalid character '<' looking for beginning of value"};
    }
    return {};
  }

  // Runs `count` lookups, `inFlight` at a time, cycling through the kinds; counts the outcomes
  // that differ from the expected message.
  void run(std::size_t count, std::size_t inFlight) {
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t pending = 0;
    for (std::size_t started = 0; started < count;) {
      std::unique_lock lock(mutex);
      finished.wait(lock, [&] { return pending < inFlight; });
      const Lookup lookup = lookupOf(kKinds[next_++ % kKinds.size()]);
      ++pending;
      ++started;
      lock.unlock();
      device::GetIdOptions options;
      options.password = lookup.password;
      device::asyncGetId(lookup.address, options, [&, expected = lookup.message](device::GetIdResult result) {
        const bool right = messageOf(result) == expected;
        std::lock_guard guard(mutex);
        if (!right && wrong_++ == 0) firstWrong_ = messageOf(result) + " (expected " + expected + ")";
        --pending;
        finished.notify_all();
      });
    }
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return pending == 0; });
  }

  const std::string device_ = uniqueLoopback(0);
  const std::string nothing_ = uniqueLoopback(1);
  std::size_t next_ = 0;
  std::size_t wrong_ = 0;
  std::string firstWrong_;
};

TEST_F(ManyLookups, FiveThousandLeaveDescriptorsAndMemoryFlat) {
  // The fake device records every request it receives, so each hundred lookups get a fresh one:
  // what grows then is the client's. Pooled connections to the device before are dead by then,
  // which the client must notice, too.
  auto hundredLookups = [this] {
    FakeDevice device(device_);
    device.setScenario(byPassword());
    run(100, 20);
  };
  hundredLookups();
  const std::size_t descriptors = settledDescriptors();
  const std::size_t resident = residentBytes();

  for (int round = 1; round < 50; ++round) hundredLookups();
  const std::size_t descriptorsAfter = settledDescriptors();
  const std::size_t residentAfter = residentBytes();

  EXPECT_EQ(wrong_, 0u) << "first wrong outcome: " << firstWrong_;
  // The pool keeps at most 2 idle connections to the device, whatever state they are in.
  EXPECT_LE(descriptorsAfter, descriptors + 4) << "before " << descriptors;
  EXPECT_GE(descriptorsAfter + 4, descriptors);
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer holds freed memory in quarantine; it checks for leaks itself.
  (void)resident;
  (void)residentAfter;
#else
  EXPECT_LE(residentAfter, resident + (4u << 20)) << "from " << resident << " to " << residentAfter;
#endif
}

}  // namespace
}  // namespace getid::test
