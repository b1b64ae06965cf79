#pragma once
// One connection to a device or a proxy: plain TCP, or TLS over it after a redirect to https.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

namespace getid::device {

class TlsModule;
class TlsStream;

using ErrorCode = boost::system::error_code;
template <typename T>
using Task = boost::asio::awaitable<T>;

class Connection {
 public:
  explicit Connection(const boost::asio::any_io_executor& executor);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  boost::asio::ip::tcp::socket& socket();  // the TCP layer, also under TLS

  // Turns the connected socket into TLS: verifies the peer's chain against the system's
  // certificate store and its name or IP against `host`; SNI only for names. Failure: the cause.
  Task<std::expected<void, std::string>> startTls(TlsModule& tls, const std::string& host);

  // Reads what has arrived, at most `limit` bytes and kReadPiece, into the connection's own
  // buffer: the bytes stay valid until the next read. No 16 KiB array in each reader's frame.
  static constexpr std::size_t kReadPiece = 16 * 1024;
  Task<std::tuple<ErrorCode, std::string_view>> readPiece(std::size_t limit = kReadPiece);
  Task<std::tuple<ErrorCode, std::size_t>> write(boost::asio::const_buffer buffer);
  void close();

  // Skips the shutdown before the close (where sockets are inheritable, kSocketsInheritable),
  // which has nothing left to say: the device has closed its side or said it would, and
  // everything it sent has been read.
  void markPeerClosing() { peerClosing_ = true; }

  std::string poolKey;     // which requests may reuse it (see ConnectionPool)
  bool reused = false;     // taken from the pool for the current request
  bool keepAlive = false;  // TCP keep-alive set (see enableKeepAlive)

 private:
  boost::asio::ip::tcp::socket socket_;
  std::unique_ptr<TlsStream> tls_;  // over socket_, so destroyed before it
  std::unique_ptr<char[]> readBuffer_;  // kReadPiece bytes, from the first read on
  bool peerClosing_ = false;
};

// Lower-case cause for a socket error: "EOF", "connection refused", "connection reset by peer".
std::string causeOf(const ErrorCode& ec);

}  // namespace getid::device
