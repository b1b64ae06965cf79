#pragma once
// The concurrency window of a batch: at most `jobs` lookups in flight on the device client, each
// abandoned once it has taken longer than the batch's time limit for one lookup.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "node_client.h"

namespace getid::cli {

struct BatchLimits {
  int jobs = 16;
  // From the start of a lookup to its result; unset: the client's own limits alone.
  std::optional<std::chrono::milliseconds> perLookup;
  // The result reported for an address whose lookup ran out of time.
  std::function<device::GetIdResult(const std::string& address)> timedOut;
  // Asked after each result: once true, no more lookups start and none is waited for.
  std::function<bool()> stopped;
  // Run on the calling thread about every kTickInterval while the batch waits.
  std::function<void()> tick;
};

inline constexpr std::chrono::milliseconds kTickInterval{100};

// Looks up every address, starting the next one whenever one finishes, never more than `jobs`
// at once. `onResult(index, result)` runs once per address, in the order the lookups finish, one
// call at a time, on the thread that brought the result: the device client's for an answer (the
// same call then starts the next lookup), the calling thread's for a time-out. A lookup past
// `perLookup` is reported as timedOut(address) and its slot goes to the next address; its late
// result, should it still come, is dropped. Returns when every address has its result, or as soon
// as `stopped` says so, and never while an onResult call is still running.
void runBatch(const std::vector<std::string>& addresses, const BatchLimits& limits, const device::LookupStarter& lookup,
              const std::function<void(std::size_t index, device::GetIdResult result)>& onResult);

}  // namespace getid::cli
