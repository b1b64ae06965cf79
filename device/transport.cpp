#include "transport.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <string_view>
#include <tuple>

#include "ascii.h"
#include "socket_connect.h"
#include "socket_error_text.h"
#include "tls_module.h"

namespace getid::device {

namespace asio = boost::asio;
namespace {
constexpr auto kAsTuple = asio::as_tuple(asio::use_awaitable);

// Asio's own error categories are compared by address, and the TLS module has its own copy of
// them: its end of stream becomes this program's, so that it equals asio::error::eof here.
ErrorCode fromTlsModule(ErrorCode ec) {
  const boost::system::error_category& misc = asio::error::get_misc_category();
  if (ec && &ec.category() != &misc && std::string_view(ec.category().name()) == misc.name())
    return ErrorCode(ec.value(), misc);
  return ec;
}
}  // namespace

Connection::Connection(const asio::any_io_executor& executor) : socket_(executor) {}
Connection::~Connection() = default;

asio::ip::tcp::socket& Connection::socket() { return socket_; }

Task<std::expected<void, std::string>> Connection::startTls(TlsModule& tls, const std::string& host) {
  tls_ = tls.client(socket_, host);
  auto [ec] = co_await asio::async_initiate<decltype(kAsTuple), void(ErrorCode)>(
      [this](auto handler) { tls_->handshake(std::move(handler)); }, kAsTuple);
  if (ec) co_return std::unexpected("tls handshake: " + causeOf(fromTlsModule(ec)));
  co_return std::expected<void, std::string>();
}

Task<std::tuple<ErrorCode, std::string_view>> Connection::readPiece(std::size_t limit) {
  if (!readBuffer_) readBuffer_.reset(new char[kReadPiece]);
  const asio::mutable_buffer buffer(readBuffer_.get(), std::min(limit, kReadPiece));
  ErrorCode ec;
  std::size_t n = 0;
  if (!tls_) {
    std::tie(ec, n) = co_await socket_.async_read_some(buffer, kAsTuple);
  } else {
    std::tie(ec, n) = co_await asio::async_initiate<decltype(kAsTuple), void(ErrorCode, std::size_t)>(
        [&](auto handler) { tls_->readSome(buffer, std::move(handler)); }, kAsTuple);
    ec = fromTlsModule(ec);
  }
  co_return std::tuple{ec, std::string_view(readBuffer_.get(), n)};
}

Task<std::tuple<ErrorCode, std::size_t>> Connection::write(asio::const_buffer buffer) {
  if (!tls_) co_return co_await asio::async_write(socket_, buffer, kAsTuple);
  auto [ec, n] = co_await asio::async_initiate<decltype(kAsTuple), void(ErrorCode, std::size_t)>(
      [&](auto handler) { tls_->write(buffer, std::move(handler)); }, kAsTuple);
  co_return std::tuple{fromTlsModule(ec), n};
}

void Connection::close() {
  ErrorCode ignored;
  // Without children holding a copy of the socket, the close alone sends the device its FIN.
  if (kSocketsInheritable && !peerClosing_) socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket().close(ignored);
}

std::string causeOf(const ErrorCode& ec) {
  if (ec == asio::error::eof) return "EOF";
  std::string text = socketErrorText(ec);
  if (!text.empty() && !(text.size() > 1 && isAsciiUpper(text[1]))) text[0] = asciiLower(text[0]);
  return text;
}

}  // namespace getid::device
