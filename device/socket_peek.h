#pragma once
// Whether an idle connection can take a request: nothing has arrived on it and the peer has not
// closed it. Looked at without waiting; one implementation per platform, chosen at build time.
#include <boost/asio/ip/tcp.hpp>

namespace getid::device {

// True when a read would have to wait: no data, no end of stream, no error.
bool quietAndOpen(boost::asio::ip::tcp::socket& socket);

}  // namespace getid::device
