#pragma once
// Opening and connecting one TCP socket, the platform's own way.
#include <boost/asio/ip/tcp.hpp>

#include "transport.h"

namespace getid::device {

// Opens `socket` for the endpoint's protocol and connects it. Failure: the error; a close of the
// socket meanwhile (a time limit) ends the wait with operation_aborted.
Task<ErrorCode> connectSocket(boost::asio::ip::tcp::socket& socket, const boost::asio::ip::tcp::endpoint& endpoint);

// Whether a child process started while a connection is open may inherit its socket. A close
// must then shut the connection down first, or the child's copy would keep it open.
extern const bool kSocketsInheritable;

}  // namespace getid::device
