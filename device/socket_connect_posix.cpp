// POSIX: the socket is closed on exec, and the connect is the system call itself followed by a
// wait for writability. Asio's own connect adds a poll that finds what the wait just said.
#include <fcntl.h>
#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cerrno>

#include "socket_connect.h"

namespace getid::device {

const bool kSocketsInheritable = false;

namespace {
ErrorCode lastError() { return ErrorCode(errno, boost::asio::error::get_system_category()); }
}  // namespace

Task<ErrorCode> connectSocket(boost::asio::ip::tcp::socket& socket, const boost::asio::ip::tcp::endpoint& endpoint) {
  ErrorCode ec;
  socket.open(endpoint.protocol(), ec);
  if (ec) co_return ec;
  const int fd = socket.native_handle();
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) co_return lastError();
  socket.native_non_blocking(true, ec);
  if (ec) co_return ec;
  if (::connect(fd, endpoint.data(), static_cast<socklen_t>(endpoint.size())) == 0) co_return ErrorCode();
  if (errno != EINPROGRESS && errno != EINTR) co_return lastError();

  auto [waited] = co_await socket.async_wait(boost::asio::ip::tcp::socket::wait_write,
                                             boost::asio::as_tuple(boost::asio::use_awaitable));
  if (waited) co_return waited;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) co_return lastError();
  co_return ErrorCode(error, boost::asio::error::get_system_category());
}

}  // namespace getid::device
