#pragma once
// What outlives a lookup: the client's event loop and thread, the connection pool, the proxy
// settings and the TLS context.
#include <boost/asio/io_context.hpp>
#include <memory>

#include "connection_pool.h"
#include "proxy_env.h"

namespace boost::asio::ssl {
class context;
}

namespace getid::device {

class ClientRuntime {
 public:
  // Made at the first request of the process and never destroyed: a window that ends the process
  // mid-lookup must not wait for a lookup at static destruction.
  static ClientRuntime& instance();

  boost::asio::io_context& io() { return io_; }
  ConnectionPool& pool() { return pool_; }
  const ProxySettings& proxies() const { return proxies_; }
  // Verifies peers against the system's certificate store (see tls_trust.h); made at the first
  // https request. Null when this build has no TLS.
  boost::asio::ssl::context* tlsContext();

 private:
  ClientRuntime();
  ~ClientRuntime();
  boost::asio::io_context io_;
  ConnectionPool pool_;
  ProxySettings proxies_;  // a copy: the thread must not read a static that exit() destroys
  // shared_ptr: its deleter is fixed where the context is made, so a build without TLS never
  // needs the complete type.
  std::shared_ptr<boost::asio::ssl::context> tls_;
};

}  // namespace getid::device
