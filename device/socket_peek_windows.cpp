// Windows: Winsock has no per-call "don't wait" flag, so the socket is non-blocking for the
// length of one peek.
#include "socket_peek.h"

namespace getid::device {

bool quietAndOpen(boost::asio::ip::tcp::socket& socket) {
  char byte;
  boost::system::error_code ec;
  socket.non_blocking(true, ec);
  if (ec) return false;
  socket.receive(boost::asio::buffer(&byte, 1), boost::asio::socket_base::message_peek, ec);
  boost::system::error_code ignored;
  socket.non_blocking(false, ignored);
  return ec == boost::asio::error::would_block;
}

}  // namespace getid::device
