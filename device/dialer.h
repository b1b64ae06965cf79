#pragma once
#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include "deadline.h"
#include "transport.h"

namespace getid::device {

inline constexpr std::chrono::seconds kConnectLimit{30};
inline constexpr std::chrono::seconds kKeepAlivePeriod{30};

// Opens a TCP connection to host:port (an IP literal or a name) within kConnectLimit and
// `deadline`. Failure: the cause; after the deadline, deadline.expired().
Task<std::expected<std::shared_ptr<Connection>, std::string>> dial(const std::string& host,
                                                                   const std::string& port,
                                                                   Deadline& deadline);

// TCP keep-alive with probes after kKeepAlivePeriod of silence and then every kKeepAlivePeriod.
// Set when a connection settles idle in the pool (ConnectionPool::kSettleDelay): every exchange
// has a shorter limit of its own, and a connection the device closes after one reply never needs it.
void enableKeepAlive(boost::asio::ip::tcp::socket& socket);

}  // namespace getid::device
