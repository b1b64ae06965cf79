#pragma once
// --timeout: one bound over a whole lookup (connect, sign-in and node information). The client
// bounds each step on its own, so the batch abandons a lookup that the steps together took past
// the bound (see BatchLimits), and the client's own step limits are cut to the bound as well, so
// an abandoned lookup ends soon after.
#include <chrono>
#include <string>

#include "batch.h"
#include "node_client.h"

namespace getid::cli {

// The client's step limits, none longer than the whole bound.
device::GetIdOptions boundedByLookupLimit(device::GetIdOptions options, std::chrono::milliseconds limit);

// The batch's limits for `jobs` and the bound. The batch gives the client's own time-out of a
// step a moment to come first, so that the message names the step whenever it can.
BatchLimits lookupLimits(int jobs, std::chrono::milliseconds limit);

// The client's form of a time-out, for the node-information request: by the time the whole
// bound passes, the sign-in (bounded by it alone) has been answered.
device::GetIdResult lookupTimedOut(const std::string& address);

}  // namespace getid::cli
