#include "dialer.h"

#include "socket_connect.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <charconv>
#include <optional>
#include <vector>

namespace getid::device {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kAsTuple = asio::as_tuple(asio::use_awaitable);

// An IP literal needs no resolver: its endpoint is made here, without a coroutine of its own.
std::expected<std::optional<tcp::endpoint>, std::string> literalEndpoint(const std::string& host,
                                                                         const std::string& port) {
  unsigned short portNumber = 0;
  const auto [end, bad] = std::from_chars(port.data(), port.data() + port.size(), portNumber);
  if (port.empty() || bad != std::errc{} || end != port.data() + port.size())
    return std::unexpected("invalid port " + port);
  ErrorCode ec;
  const auto address = asio::ip::make_address(host, ec);
  if (ec) return std::nullopt;
  return tcp::endpoint(address, portNumber);
}

Task<std::expected<std::vector<tcp::endpoint>, std::string>> resolveName(const std::string& host,
                                                                         const std::string& port,
                                                                         Deadline& deadline) {
  tcp::resolver resolver(co_await asio::this_coro::executor);
  Deadline::Guard guard(deadline, [&resolver] { resolver.cancel(); });
  auto [error, results] =
      co_await resolver.async_resolve(host, port, tcp::resolver::numeric_service, kAsTuple);
  if (error) co_return std::unexpected("lookup " + host + ": " + causeOf(error));
  std::vector<tcp::endpoint> endpoints;
  for (const auto& entry : results) endpoints.push_back(entry.endpoint());
  co_return endpoints;
}

}  // namespace

Task<std::expected<std::shared_ptr<Connection>, std::string>> dial(const std::string& host,
                                                                   const std::string& port,
                                                                   Deadline& deadline) {
  const auto executor = co_await asio::this_coro::executor;
  const auto literal = literalEndpoint(host, port);
  if (!literal) co_return std::unexpected(literal.error());
  std::vector<tcp::endpoint> endpoints;
  if (*literal) {
    endpoints.push_back(**literal);
  } else {
    auto resolved = co_await resolveName(host, port, deadline);
    if (!resolved) co_return std::unexpected(resolved.error());
    endpoints = std::move(*resolved);
  }

  auto connection = std::make_shared<Connection>(executor);
  Deadline connectLimit(executor, kConnectLimit);
  auto closeIt = [&connection] { connection->close(); };
  Deadline::Guard overall(deadline, closeIt);
  Deadline::Guard ownLimit(connectLimit, closeIt);
  ErrorCode ec = asio::error::host_not_found;
  for (const tcp::endpoint& endpoint : endpoints) {
    if (connectLimit.expired() || deadline.expired()) break;
    connection->close();  // the previous address's socket
    ec = co_await connectSocket(connection->socket(), endpoint);
    if (!ec) break;
  }
  if (connectLimit.expired())
    co_return std::unexpected("connect: no answer within " +
                              std::to_string(kConnectLimit.count()) + " seconds");
  if (ec) co_return std::unexpected("connect: " + causeOf(ec));
  co_return connection;
}

}  // namespace getid::device
