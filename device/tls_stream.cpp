// The TLS module: Boost.Asio's OpenSSL streams behind the interface of tls_module.h.
#include <openssl/ssl.h>

#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include "tls_module.h"
#include "tls_trust.h"

namespace getid::device {
namespace {

namespace asio = boost::asio;
using ErrorCode = boost::system::error_code;

bool isIpAddress(const std::string& host) {
  ErrorCode ec;
  asio::ip::make_address(host, ec);
  return !ec;
}

class OpenSslStream final : public TlsStream {
 public:
  OpenSslStream(asio::ip::tcp::socket& socket, asio::ssl::context& context, const std::string& host)
      : stream_(socket, context) {
    stream_.set_verify_mode(asio::ssl::verify_peer);
    stream_.set_verify_callback(asio::ssl::host_name_verification(host));
    // SNI carries host names only (RFC 6066).
    if (!isIpAddress(host)) SSL_set_tlsext_host_name(stream_.native_handle(), host.c_str());
  }

  void handshake(Done done) override {
    stream_.async_handshake(asio::ssl::stream_base::client,
                            [done = std::move(done)](ErrorCode ec) mutable { done(ec); });
  }

  void readSome(asio::mutable_buffer buffer, Transferred done) override {
    stream_.async_read_some(buffer, [done = std::move(done)](ErrorCode ec, std::size_t n) mutable {
      if (ec == asio::ssl::error::stream_truncated) ec = asio::error::eof;
      done(ec, n);
    });
  }

  void write(asio::const_buffer buffer, Transferred done) override {
    asio::async_write(stream_, buffer,
                      [done = std::move(done)](ErrorCode ec, std::size_t n) mutable { done(ec, n); });
  }

 private:
  asio::ssl::stream<asio::ip::tcp::socket&> stream_;
};

class OpenSslModule final : public TlsModule {
 public:
  OpenSslModule() : context_(asio::ssl::context::tls_client) {
    trustSystemCertificates(context_);
    ErrorCode ignored;
    context_.set_verify_mode(asio::ssl::verify_peer, ignored);
  }

  std::unique_ptr<TlsStream> client(asio::ip::tcp::socket& socket, const std::string& host) override {
    return std::make_unique<OpenSslStream>(socket, context_, host);
  }

 private:
  asio::ssl::context context_;
};

}  // namespace
}  // namespace getid::device

extern "C" getid::device::TlsModule* getid_tls_module() {
  // Never destroyed: the client thread may still use it while exit() runs.
  static getid::device::TlsModule* const module = [] {
    getid::device::initTls();
    return new getid::device::OpenSslModule();
  }();
  return module;
}
