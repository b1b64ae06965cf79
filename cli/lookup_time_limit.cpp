#include "lookup_time_limit.h"

#include <algorithm>

#include "qr_text.h"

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
  // The URL as the client writes it: the checked address as typed, IPv6 without brackets.
  const std::string url = "http://" + address + ":" + std::to_string(consolePort) + "/api/node/info";
  return std::unexpected(Error{"Get \"" + url + "\": deadline exceeded (time limit of the lookup exceeded)"});
}

}  // namespace getid::cli
