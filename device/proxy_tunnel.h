#pragma once
#include <string>

#include "transport.h"

namespace getid::device {

// Asks the proxy at the other end of `connection` for a tunnel to `authority` (CONNECT), for
// https through HTTPS_PROXY. Failure: the cause; an empty string means the tunnel is open.
Task<std::string> openTunnel(Connection& connection, const std::string& authority);

}  // namespace getid::device
