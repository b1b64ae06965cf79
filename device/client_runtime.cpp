#include "client_runtime.h"

#include <boost/asio/executor_work_guard.hpp>
#include <thread>

#if GETID_WITH_TLS
#include <boost/asio/ssl/context.hpp>

#include "tls_trust.h"
#endif

namespace getid::device {

ClientRuntime& ClientRuntime::instance() {
  static ClientRuntime* runtime = [] {
    auto* made = new ClientRuntime();
    std::thread([made] {
      auto work = boost::asio::make_work_guard(made->io_);
      made->io_.run();
    }).detach();
    return made;
  }();
  return *runtime;
}

ClientRuntime::ClientRuntime() : pool_(io_.get_executor()), proxies_(processProxySettings()) {
#if GETID_WITH_TLS
  initTls();
#endif
}

ClientRuntime::~ClientRuntime() = default;

boost::asio::ssl::context* ClientRuntime::tlsContext() {
#if GETID_WITH_TLS
  if (!tls_) {
    tls_ = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client);
    trustSystemCertificates(*tls_);
    boost::system::error_code ignored;
    tls_->set_verify_mode(boost::asio::ssl::verify_peer, ignored);
  }
  return tls_.get();
#else
  return nullptr;
#endif
}

}  // namespace getid::device
