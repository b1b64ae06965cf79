// TCP keep-alive timing on Windows: one control call sets idle time and interval.
#include <winsock2.h>
// winsock2.h first: mstcpip.h builds on its types.
#include <mstcpip.h>

#include "dialer.h"

namespace getid::device {

void enableKeepAlive(boost::asio::ip::tcp::socket& socket) {
  boost::system::error_code ignored;
  socket.set_option(boost::asio::ip::tcp::socket::keep_alive(true), ignored);
  const auto milliseconds = static_cast<ULONG>(kKeepAlivePeriod.count() * 1000);
  tcp_keepalive values{1, milliseconds, milliseconds};
  DWORD returned = 0;
  ::WSAIoctl(socket.native_handle(), SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0,
             &returned, nullptr, nullptr);
}

}  // namespace getid::device
