#include "batch.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace getid::cli {
namespace {

using Clock = std::chrono::steady_clock;

// Shared with the completion callbacks: one still unwinding on the client's thread after the
// batch has returned, or coming after its lookup was abandoned, must not touch a finished stack
// frame nor report twice.
struct Finished {
  explicit Finished(std::size_t count) : settled(count, false) {}
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<std::size_t, device::GetIdResult>> results;
  std::vector<bool> settled;  // a result for this index is in `results` or was reported
};

}  // namespace

void runBatch(const std::vector<std::string>& addresses, const BatchLimits& limits, const device::LookupStarter& lookup,
              const std::function<void(std::size_t index, device::GetIdResult result)>& onResult) {
  const auto finished = std::make_shared<Finished>(addresses.size());
  const std::size_t window = limits.jobs < 1 ? 1 : static_cast<std::size_t>(limits.jobs);
  std::size_t started = 0, reported = 0;
  // Lookups in start order with their deadlines; one limit for all keeps the deadlines in order.
  std::deque<std::pair<Clock::time_point, std::size_t>> deadlines;

  const auto stop = [&] { return limits.stopped && limits.stopped(); };
  while (reported < addresses.size() && !stop()) {
    // Start outside the lock: a lookup may finish inside the call.
    while (started < addresses.size() && started - reported < window) {
      const std::size_t index = started++;
      if (limits.perLookup) deadlines.emplace_back(Clock::now() + *limits.perLookup, index);
      lookup(addresses[index], [finished, index](device::GetIdResult result) {
        std::lock_guard lock(finished->mutex);
        if (finished->settled[index]) return;
        finished->settled[index] = true;
        finished->results.emplace_back(index, std::move(result));
        finished->changed.notify_one();
      });
    }
    std::deque<std::pair<std::size_t, device::GetIdResult>> ready;
    {
      std::unique_lock lock(finished->mutex);
      const auto anyReady = [&] { return !finished->results.empty(); };
      while (!deadlines.empty() && finished->settled[deadlines.front().second]) deadlines.pop_front();
      if (deadlines.empty()) {
        finished->changed.wait(lock, anyReady);
      } else if (!finished->changed.wait_until(lock, deadlines.front().first, anyReady)) {
        for (; !deadlines.empty() && deadlines.front().first <= Clock::now(); deadlines.pop_front()) {
          const std::size_t index = deadlines.front().second;
          if (finished->settled[index]) continue;
          finished->settled[index] = true;
          finished->results.emplace_back(index, limits.timedOut(addresses[index]));
        }
      }
      ready.swap(finished->results);
    }
    for (auto& [index, result] : ready) {
      if (stop()) return;
      ++reported;
      onResult(index, std::move(result));
    }
  }
}

}  // namespace getid::cli
