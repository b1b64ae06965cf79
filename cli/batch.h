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
};

// Looks up every address, starting the next one whenever one finishes, never more than `jobs`
// at once. `onResult(index, result)` runs on the calling thread, once per address, in the order
// the lookups finish. A lookup past `perLookup` is reported as timedOut(address) and its slot
// goes to the next address; its late result, should it still come, is dropped. Returns when
// every address has its result, or as soon as `stopped` says so.
void runBatch(const std::vector<std::string>& addresses, const BatchLimits& limits, const device::LookupStarter& lookup,
              const std::function<void(std::size_t index, device::GetIdResult result)>& onResult);

}  // namespace getid::cli
