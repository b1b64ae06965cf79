#pragma once
// What outlives a lookup: the client's event loop and thread, the connection pool, the proxy
// settings and the TLS context.
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <functional>
#include <memory>
#include <mutex>

#include "connection_pool.h"
#include "proxy_env.h"

namespace getid::device {

class TlsModule;

class ClientRuntime {
 public:
  // Made at the first request of the process and never destroyed: a window that ends the process
  // mid-lookup must not wait for a lookup at static destruction.
  static ClientRuntime& instance();

  boost::asio::io_context& io() { return io_; }
  ConnectionPool& pool() { return pool_; }
  const ProxySettings& proxies() const { return proxies_; }
  // Verifies peers against the system's certificate store (see tls_trust.h); loaded at the first
  // https request, which also starts OpenSSL (tls_module.h). Null when this build has no TLS.
  TlsModule* tls();

  // Starts the client's own thread, which from then on carries the event loop for good.
  void startThread();
  // While no other thread carries the event loop: runs `start` and then the loop on the calling
  // thread until `finished()`, and returns true. Otherwise returns false without running `start`.
  // This spares a blocking lookup two thread switches.
  bool runOnCaller(const std::function<void()>& start, const std::function<bool()>& finished);

 private:
  ClientRuntime();
  ~ClientRuntime();
  boost::asio::io_context io_;
  ConnectionPool pool_;
  ProxySettings proxies_;  // a copy: the thread must not read a static that exit() destroys
  std::mutex loop_;  // held by the one thread that runs io_
  std::atomic<bool> threaded_{false};
  std::once_flag threadStarted_;
};

}  // namespace getid::device
