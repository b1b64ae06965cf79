#include "client_runtime.h"

#include <boost/asio/executor_work_guard.hpp>
#include <thread>

#include "tls_module.h"

namespace getid::device {

ClientRuntime& ClientRuntime::instance() {
  static ClientRuntime* runtime = new ClientRuntime();
  return *runtime;
}

ClientRuntime::ClientRuntime() : pool_(io_.get_executor()), proxies_(processProxySettings()) {}

ClientRuntime::~ClientRuntime() = default;

void ClientRuntime::startThread() {
  std::call_once(threadStarted_, [this] {
    // Set first, so that no blocking lookup takes the loop from here on.
    threaded_.store(true, std::memory_order_release);
    std::thread([this] {
      // Waits for a blocking lookup that carries the loop now; what it left queued runs here.
      std::lock_guard carrying(loop_);
      auto work = boost::asio::make_work_guard(io_);
      io_.restart();
      io_.run();
    }).detach();
  });
}

bool ClientRuntime::runOnCaller(const std::function<void()>& start,
                                const std::function<bool()>& finished) {
  if (threaded_.load(std::memory_order_acquire)) return false;
  std::unique_lock carrying(loop_, std::try_to_lock);
  if (!carrying || threaded_.load(std::memory_order_acquire)) return false;
  if (io_.stopped()) io_.restart();
  start();
  // One handler at a time, so that no stop() has to wake the reactor; what is still queued at
  // the end (pool watches, timers) waits for the next run.
  while (!finished()) io_.run_one();
  return true;
}

TlsModule* ClientRuntime::tls() {
  // Not with the runtime: loading OpenSSL and starting it is a cost that a lookup over plain
  // HTTP never needs.
  return tlsModule();
}

}  // namespace getid::device
