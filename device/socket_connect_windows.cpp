// Windows: Asio's connect, which goes through the completion port. Sockets are inheritable.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "socket_connect.h"

namespace getid::device {

const bool kSocketsInheritable = true;

Task<ErrorCode> connectSocket(boost::asio::ip::tcp::socket& socket, const boost::asio::ip::tcp::endpoint& endpoint) {
  ErrorCode ec;
  socket.open(endpoint.protocol(), ec);
  if (ec) co_return ec;
  auto [connected] = co_await socket.async_connect(endpoint, boost::asio::as_tuple(boost::asio::use_awaitable));
  co_return connected;
}

}  // namespace getid::device
