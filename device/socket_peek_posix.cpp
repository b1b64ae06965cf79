// POSIX: one peek that never waits, leaving the socket's own blocking mode alone. A lookup
// reuses a pooled connection twice, and each mode switch would be a system call of its own.
#include <sys/socket.h>

#include <cerrno>

#include "socket_peek.h"

namespace getid::device {

bool quietAndOpen(boost::asio::ip::tcp::socket& socket) {
  char byte;
  const ssize_t got = ::recv(socket.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

}  // namespace getid::device
