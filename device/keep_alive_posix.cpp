// TCP keep-alive timing on Linux and other POSIX systems: idle time and interval as options.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "dialer.h"

namespace getid::device {

void enableKeepAlive(boost::asio::ip::tcp::socket& socket) {
  boost::system::error_code ignored;
  socket.set_option(boost::asio::ip::tcp::socket::keep_alive(true), ignored);
  const int seconds = static_cast<int>(kKeepAlivePeriod.count());
  ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_KEEPIDLE, &seconds, sizeof seconds);
  ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_KEEPINTVL, &seconds, sizeof seconds);
}

}  // namespace getid::device
