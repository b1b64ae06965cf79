#pragma once
// The concurrency window of a batch: at most `jobs` lookups in flight on the device client.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "node_client.h"

namespace getid::cli {

// Shaped like device::asyncGetId with the options bound: starts a lookup and returns; `done`
// runs exactly once, on any thread (possibly inside the call itself).
using AsyncLookup =
    std::function<void(std::string address, std::function<void(device::GetIdResult)> done)>;

// Looks up every address, starting the next one whenever one finishes, never more than `jobs`
// at once. `onResult(index, result)` runs on the calling thread, once per address, in the order
// the lookups finish. Returns when every lookup has finished.
void runBatch(const std::vector<std::string>& addresses, int jobs, const AsyncLookup& lookup,
              const std::function<void(std::size_t index, device::GetIdResult result)>& onResult);

}  // namespace getid::cli
