#include "batch.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace getid::cli {
namespace {

// Shared with the completion callbacks: one still unwinding on the client's thread after the
// batch has returned must not touch a finished stack frame.
struct Finished {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<std::size_t, device::GetIdResult>> results;
};

}  // namespace

void runBatch(const std::vector<std::string>& addresses, int jobs, const AsyncLookup& lookup,
              const std::function<void(std::size_t index, device::GetIdResult result)>& onResult) {
  const auto finished = std::make_shared<Finished>();
  const std::size_t window = jobs < 1 ? 1 : static_cast<std::size_t>(jobs);
  std::size_t started = 0, reported = 0;

  while (reported < addresses.size()) {
    // Start outside the lock: a lookup may finish inside the call.
    while (started < addresses.size() && started - reported < window) {
      const std::size_t index = started++;
      lookup(addresses[index], [finished, index](device::GetIdResult result) {
        std::lock_guard lock(finished->mutex);
        finished->results.emplace_back(index, std::move(result));
        finished->changed.notify_one();
      });
    }
    std::deque<std::pair<std::size_t, device::GetIdResult>> ready;
    {
      std::unique_lock lock(finished->mutex);
      finished->changed.wait(lock, [&] { return !finished->results.empty(); });
      ready.swap(finished->results);
    }
    for (auto& [index, result] : ready) {
      ++reported;
      onResult(index, std::move(result));
    }
  }
}

}  // namespace getid::cli
