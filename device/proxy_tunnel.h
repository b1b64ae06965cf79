#pragma once
#include <expected>
#include <string>

#include "transport.h"

namespace getid::device {

// Asks the proxy at the other end of `connection` for a tunnel to `authority` (CONNECT), for
// https through HTTPS_PROXY. Failure: the cause.
Task<std::expected<void, std::string>> openTunnel(Connection& connection, const std::string& authority);

}  // namespace getid::device
