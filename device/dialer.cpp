#include "dialer.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <charconv>
#include <vector>

namespace getid::device {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kAsTuple = asio::as_tuple(asio::use_awaitable);

Task<std::expected<std::vector<tcp::endpoint>, std::string>> resolve(const std::string& host,
                                                                     const std::string& port,
                                                                     Deadline& deadline) {
  ErrorCode ec;
  const auto address = asio::ip::make_address(host, ec);
  unsigned short portNumber = 0;
  const auto [end, bad] = std::from_chars(port.data(), port.data() + port.size(), portNumber);
  if (port.empty() || bad != std::errc{} || end != port.data() + port.size())
    co_return std::unexpected("invalid port " + port);
  if (!ec) co_return std::vector{tcp::endpoint(address, portNumber)};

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
  auto endpoints = co_await resolve(host, port, deadline);
  if (!endpoints) co_return std::unexpected(endpoints.error());

  auto connection = std::make_shared<Connection>(executor);
  Deadline connectLimit(executor, kConnectLimit);
  auto closeIt = [&connection] { connection->close(); };
  Deadline::Guard overall(deadline, closeIt);
  Deadline::Guard ownLimit(connectLimit, closeIt);
  auto [ec, endpoint] = co_await asio::async_connect(connection->socket(), *endpoints, kAsTuple);
  if (connectLimit.expired())
    co_return std::unexpected("connect: no answer within " +
                              std::to_string(kConnectLimit.count()) + " seconds");
  if (ec) co_return std::unexpected("connect: " + causeOf(ec));
  co_return connection;
}

}  // namespace getid::device
