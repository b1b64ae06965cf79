#include "batch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace getid::cli {
namespace {

using Clock = std::chrono::steady_clock;
using OnResult = std::function<void(std::size_t index, device::GetIdResult result)>;

// Shared with the completions. One that comes after the batch has ended, or after its lookup was
// abandoned, finds `over` or its index settled and touches nothing of the caller's.
struct Batch {
  Batch(const std::vector<std::string>& addresses, const BatchLimits& limits, const device::LookupStarter& lookup,
        const OnResult& onResult)
      : addresses(addresses), limits(limits), lookup(lookup), onResult(onResult), settled(addresses.size(), false),
        window(limits.jobs < 1 ? 1 : static_cast<std::size_t>(limits.jobs)) {}

  // The caller's, valid until `over` and no delivery runs.
  const std::vector<std::string>& addresses;
  const BatchLimits& limits;
  const device::LookupStarter& lookup;
  const OnResult& onResult;

  std::mutex mutex;
  std::condition_variable ended;  // the caller waits on it for the end or the next deadline
  std::vector<bool> settled;      // a result for this index is in `ready` or was reported
  std::deque<std::pair<std::size_t, device::GetIdResult>> ready;
  // Lookups in start order with their deadlines; one limit for all keeps the deadlines in order.
  std::deque<std::pair<Clock::time_point, std::size_t>> deadlines;
  const std::size_t window;
  std::size_t started = 0, reported = 0;
  bool delivering = false;  // one thread reports and starts; the others only queue their results
  bool over = false;        // every address reported, or stopped
};

void complete(const std::shared_ptr<Batch>& batch, std::size_t index, device::GetIdResult result);

// Reports what is ready and refills the window, on whichever thread brought a result: the
// completion of lookup i starts lookup i + jobs itself, with no thread switch. A lookup that
// finishes inside its start only queues its result, so the stack does not grow with the batch.
void deliver(const std::shared_ptr<Batch>& batch, std::unique_lock<std::mutex>& lock) {
  Batch& b = *batch;
  b.delivering = true;
  while (!b.over) {
    if (!b.ready.empty()) {
      auto [index, result] = std::move(b.ready.front());
      b.ready.pop_front();
      ++b.reported;
      lock.unlock();
      b.onResult(index, std::move(result));
      const bool stop = b.limits.stopped && b.limits.stopped();
      lock.lock();
      if (stop || b.reported == b.addresses.size()) b.over = true;
    } else if (b.started < b.addresses.size() && b.started - b.reported < b.window) {
      const std::size_t index = b.started++;
      if (b.limits.perLookup) b.deadlines.emplace_back(Clock::now() + *b.limits.perLookup, index);
      lock.unlock();
      b.lookup(b.addresses[index],
               [batch, index](device::GetIdResult result) { complete(batch, index, std::move(result)); });
      lock.lock();
    } else {
      break;
    }
  }
  b.delivering = false;
  if (b.over) b.ended.notify_all();
}

void complete(const std::shared_ptr<Batch>& batch, std::size_t index, device::GetIdResult result) {
  std::unique_lock lock(batch->mutex);
  if (batch->over || batch->settled[index]) return;
  batch->settled[index] = true;
  batch->ready.emplace_back(index, std::move(result));
  if (!batch->delivering) deliver(batch, lock);
}

}  // namespace

void runBatch(const std::vector<std::string>& addresses, const BatchLimits& limits, const device::LookupStarter& lookup,
              const OnResult& onResult) {
  if (addresses.empty() || (limits.stopped && limits.stopped())) return;
  const auto batch = std::make_shared<Batch>(addresses, limits, lookup, onResult);
  std::unique_lock lock(batch->mutex);
  deliver(batch, lock);
  // Woken at the end, for deadlines and ticks, never per result.
  while (!batch->over || batch->delivering) {
    auto& deadlines = batch->deadlines;
    while (!deadlines.empty() && batch->settled[deadlines.front().second]) deadlines.pop_front();
    auto wakeAt = Clock::time_point::max();
    // A deadline queued from now on falls after now + perLookup.
    if (limits.perLookup && !batch->over)
      wakeAt = deadlines.empty() ? Clock::now() + *limits.perLookup : deadlines.front().first;
    if (limits.tick) wakeAt = std::min(wakeAt, Clock::now() + kTickInterval);
    if (wakeAt == Clock::time_point::max()) {
      batch->ended.wait(lock);
      continue;
    }
    if (batch->ended.wait_until(lock, wakeAt) != std::cv_status::timeout) continue;
    if (limits.tick) {
      lock.unlock();
      limits.tick();
      lock.lock();
    }
    for (; !deadlines.empty() && deadlines.front().first <= Clock::now(); deadlines.pop_front()) {
      const std::size_t index = deadlines.front().second;
      if (batch->settled[index]) continue;
      batch->settled[index] = true;
      batch->ready.emplace_back(index, limits.timedOut(addresses[index]));
    }
    if (!batch->delivering) deliver(batch, lock);
  }
}

}  // namespace getid::cli
