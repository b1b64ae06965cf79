#pragma once
#include <cstddef>
#include <expected>
#include <string>

#include "deadline.h"
#include "http_exchange.h"
#include "node_info.h"

namespace getid::device {

// A value that needs more than this of the body as sent, or of the JSON inflated from it, is
// too large: a device cannot make the client hold more. Bytes after the value never count.
inline constexpr std::size_t kMaxNodeInfoBody = 1u << 20;

// Decodes the node-information body as it arrives, inflating gzip on the way, and stops reading
// once the JSON value is complete. Failure: the decoder's message, or the read error's text.
Task<std::expected<NodeInfo, std::string>> readNodeInfo(Response& response, Deadline& deadline);

}  // namespace getid::device
