#pragma once
#include "request_writer.h"

namespace getid::device {

inline constexpr int kMaxRequestsPerChain = 10;
inline constexpr std::size_t kRedirectBodyDrain = 2048;

// 301, 302, 303, 307 and 308 are followed when they carry a non-empty Location.
bool isFollowedRedirect(int statusCode);

// The request after `previous` (of the chain begun by `first`) got `statusCode` pointing at
// `target`: GET without body after 301-303, same method and body after 307/308; the first
// request's own fields; Referer with the previous URL (without userinfo), except from https to
// http.
OutgoingRequest redirectedRequest(const OutgoingRequest& first, const OutgoingRequest& previous,
                                  int statusCode, Url target);

}  // namespace getid::device
