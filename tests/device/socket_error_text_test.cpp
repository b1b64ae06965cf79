// Socket errors read alike on every platform: the client's causes for the common Winsock errors
// are Linux's words, checked with Asio's portable error values and with real sockets.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <string>
#include <vector>

#include "test_support.h"
#include "transport.h"

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#endif

namespace getid::device {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct Case {
  ErrorCode error;
  std::string cause;
};

void expectCauses(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.value());
    EXPECT_EQ(causeOf(c.error), c.cause);
  }
}

TEST(SocketErrorText, CommonErrorsHaveTheSameWordsEverywhere) {
  expectCauses({
      {asio::error::connection_refused, "connection refused"},
      {asio::error::connection_reset, "connection reset by peer"},
      {asio::error::connection_aborted, "software caused connection abort"},
      {asio::error::timed_out, "connection timed out"},
      {asio::error::network_unreachable, "network is unreachable"},
      {asio::error::host_unreachable, "no route to host"},
      {asio::error::network_down, "network is down"},
      {asio::error::shut_down, "cannot send after transport endpoint shutdown"},
      {asio::error::not_connected, "transport endpoint is not connected"},
      {asio::error::address_in_use, "address already in use"},
      {asio::error::broken_pipe, "broken pipe"},
      {asio::error::eof, "EOF"},
  });
}

#ifdef _WIN32
// Overlapped sockets report some failures as Win32 errors rather than Winsock ones.
TEST(SocketErrorText, Win32ErrorsOfOverlappedSocketsReadAsTheirWinsockCounterparts) {
  const auto& system = boost::system::system_category();
  expectCauses({
      {ErrorCode(ERROR_CONNECTION_REFUSED, system), "connection refused"},
      {ErrorCode(ERROR_PORT_UNREACHABLE, system), "connection refused"},
      {ErrorCode(ERROR_NETNAME_DELETED, system), "connection reset by peer"},
      {ErrorCode(ERROR_CONNECTION_ABORTED, system), "software caused connection abort"},
      {ErrorCode(ERROR_SEM_TIMEOUT, system), "connection timed out"},
      {ErrorCode(ERROR_NETWORK_UNREACHABLE, system), "network is unreachable"},
      {ErrorCode(ERROR_HOST_UNREACHABLE, system), "no route to host"},
  });
}

TEST(SocketErrorText, OtherErrorsKeepTheSystemsWordsWithoutTheFullStop) {
  const std::string cause = causeOf(ErrorCode(ERROR_ACCESS_DENIED, boost::system::system_category()));
  ASSERT_FALSE(cause.empty());
  EXPECT_NE(cause.back(), '.');
  EXPECT_EQ(cause.find_first_of("\r\n"), std::string::npos);
}
#endif

// Real sockets on loopback: what a refused connection and a reset give on this platform.
TEST(SocketErrorText, RealRefusalAndResetReadAsOnLinux) {
  asio::io_context io;
  const auto address = asio::ip::make_address(test::uniqueLoopback());

  tcp::acceptor acceptor(io, tcp::endpoint(address, 0));
  const tcp::endpoint closedPort = acceptor.local_endpoint();
  acceptor.close();  // nothing listens there any more
  tcp::socket refused(io);
  ErrorCode ec;
  refused.connect(closedPort, ec);
  EXPECT_EQ(causeOf(ec), "connection refused");

  tcp::acceptor listening(io, tcp::endpoint(address, 0));
  tcp::socket client(io), server(io);
  client.connect(listening.local_endpoint());
  listening.accept(server);
  // The read waits when the RST comes: wine reports a reset that arrived before the read as
  // end of stream.
  char byte;
  client.async_read_some(asio::buffer(&byte, 1), [&ec](ErrorCode error, std::size_t) { ec = error; });
  io.poll();
  server.set_option(asio::socket_base::linger(true, 0));
  server.close();  // RST, with no data before it
  io.run();
  EXPECT_EQ(causeOf(ec), "connection reset by peer");
}

}  // namespace
}  // namespace getid::device
