#pragma once
// TLS for the client, kept apart from the rest so that a program loads OpenSSL only at its first
// https request: on Linux the TLS code and OpenSSL are a module of their own (libgetid_tls.so,
// beside the program), on Windows, where OpenSSL is linked in statically, they are part of it.
// Only the names below cross the border; no OpenSSL type does.
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace getid::device {

// TLS on a connected socket, which must outlive it. The operations complete by calling their
// handler on the socket's event loop. A peer that closes without close_notify ends the stream as
// a plain close would (EOF).
class TlsStream {
 public:
  using Done = std::move_only_function<void(boost::system::error_code)>;
  using Transferred = std::move_only_function<void(boost::system::error_code, std::size_t)>;

  virtual ~TlsStream() = default;
  virtual void handshake(Done done) = 0;
  virtual void readSome(boost::asio::mutable_buffer buffer, Transferred done) = 0;
  virtual void write(boost::asio::const_buffer buffer, Transferred done) = 0;  // all of it
};

class TlsModule {
 public:
  virtual ~TlsModule() = default;
  // A client stream over `socket` that verifies the peer's chain against the system's
  // certificate store (see tls_trust.h) and its name or IP against `host`; SNI only for names.
  virtual std::unique_ptr<TlsStream> client(boost::asio::ip::tcp::socket& socket,
                                            const std::string& host) = 0;
};

// Loads the module and starts OpenSSL at the first call; the module stays for the rest of the
// process. Null when this build has no TLS or the module cannot be loaded.
TlsModule* tlsModule();

}  // namespace getid::device

// The module's one entry point, which makes the process's TLS module at its first call.
extern "C" getid::device::TlsModule* getid_tls_module();
