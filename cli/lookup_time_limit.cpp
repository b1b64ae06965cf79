#include "lookup_time_limit.h"

#include <algorithm>

#include "client_error.h"

namespace getid::cli {
namespace {

constexpr std::chrono::milliseconds kStepTimeOutFirst{50};

}  // namespace

device::GetIdOptions boundedByLookupLimit(device::GetIdOptions options, std::chrono::milliseconds limit) {
  options.signinLimit = std::min(options.signinLimit, limit);
  options.nodeInfoLimit = std::min(options.nodeInfoLimit, limit);
  return options;
}

BatchLimits lookupLimits(int jobs, std::chrono::milliseconds limit) {
  return BatchLimits{jobs, limit + kStepTimeOutFirst, lookupTimedOut};
}

device::GetIdResult lookupTimedOut(const std::string& address) {
  using device::ClientError, device::Step;
  return std::unexpected(device::clientErrorMessage(
      {Step::NodeInfo, ClientError::Kind::Exchange, device::stepUrl(address, Step::NodeInfo),
       "deadline exceeded (time limit of the lookup exceeded)"}));
}

}  // namespace getid::cli
