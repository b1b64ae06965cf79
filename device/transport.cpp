#include "transport.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "ascii.h"
#include "socket_error_text.h"

#if GETID_WITH_TLS
#include <openssl/ssl.h>

#include <boost/asio/ssl.hpp>
#endif

namespace getid::device {

namespace asio = boost::asio;
namespace {
constexpr auto kAsTuple = asio::as_tuple(asio::use_awaitable);
}  // namespace

#if GETID_WITH_TLS
namespace {
bool isIpAddress(const std::string& host) {
  ErrorCode ec;
  asio::ip::make_address(host, ec);
  return !ec;
}
}  // namespace

struct Connection::Tls {
  asio::ssl::stream<asio::ip::tcp::socket> stream;
};
#else
struct Connection::Tls {};
#endif

Connection::Connection(const asio::any_io_executor& executor) : socket_(executor) {}
Connection::~Connection() = default;

asio::ip::tcp::socket& Connection::socket() {
#if GETID_WITH_TLS
  if (tls_) return tls_->stream.next_layer();
#endif
  return socket_;
}

Task<std::expected<void, std::string>> Connection::startTls(asio::ssl::context& context, const std::string& host) {
#if GETID_WITH_TLS
  tls_ = std::make_unique<Tls>(Tls{asio::ssl::stream<asio::ip::tcp::socket>(std::move(socket_), context)});
  auto& stream = tls_->stream;
  stream.set_verify_mode(asio::ssl::verify_peer);
  stream.set_verify_callback(asio::ssl::host_name_verification(host));
  // SNI carries host names only (RFC 6066).
  if (!isIpAddress(host)) SSL_set_tlsext_host_name(stream.native_handle(), host.c_str());
  auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::client, kAsTuple);
  if (ec) co_return std::unexpected("tls handshake: " + causeOf(ec));
  co_return std::expected<void, std::string>();
#else
  (void)context;
  (void)host;
  co_return std::unexpected(std::string("https is not supported by this build"));
#endif
}

Task<std::tuple<ErrorCode, std::size_t>> Connection::readSome(asio::mutable_buffer buffer) {
#if GETID_WITH_TLS
  if (tls_) {
    auto [ec, n] = co_await tls_->stream.async_read_some(buffer, kAsTuple);
    // A peer that closes without close_notify ends the stream as a plain close would.
    if (ec == asio::ssl::error::stream_truncated) ec = asio::error::eof;
    co_return std::tuple{ec, n};
  }
#endif
  co_return co_await socket_.async_read_some(buffer, kAsTuple);
}

Task<std::tuple<ErrorCode, std::size_t>> Connection::write(asio::const_buffer buffer) {
#if GETID_WITH_TLS
  if (tls_) co_return co_await asio::async_write(tls_->stream, buffer, kAsTuple);
#endif
  co_return co_await asio::async_write(socket_, buffer, kAsTuple);
}

void Connection::close() {
  ErrorCode ignored;
  if (!peerClosing_) socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket().close(ignored);
}

std::string causeOf(const ErrorCode& ec) {
  if (ec == asio::error::eof) return "EOF";
  std::string text = socketErrorText(ec);
  if (!text.empty() && !(text.size() > 1 && isAsciiUpper(text[1]))) text[0] = asciiLower(text[0]);
  return text;
}

}  // namespace getid::device
