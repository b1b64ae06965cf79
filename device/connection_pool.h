#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "transport.h"

namespace getid::device {

// Idle connections kept for later requests, shared by all lookups of the process. Used only on
// the client's own thread.
struct PoolLimits {
  std::size_t idlePerKey = 2;
  std::size_t idleInAll = 100;
  std::chrono::milliseconds idleTimeout{90'000};
};

class ConnectionPool {
 public:
  explicit ConnectionPool(const boost::asio::any_io_executor& executor, PoolLimits limits = {});
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // The most recently returned idle connection for `key`, marked reused, or nullptr.
  std::shared_ptr<Connection> take(const std::string& key);
  // Keeps `connection` (ready for a new request) under its poolKey, or closes it when the key
  // already has its share; the oldest idle connection of all makes room when the pool is full.
  void put(std::shared_ptr<Connection> connection);
  std::size_t idleCount() const { return idle_.size(); }

  // A connection idle for kSettleDelay is settled: TCP keep-alive set, and watched for a close
  // by the device. One taken again or pushed out before then (the sign-in's, taken for the node
  // information; a batch passing through more devices than the pool holds) never costs those
  // four system calls.
  static constexpr std::chrono::milliseconds kSettleDelay{25};
  // Settles every idle connection at once: a blocking lookup leaves the event loop before the
  // delay has passed, and the loop may not turn again for a long time.
  void settleNow();

 private:
  struct Idle;
  void armSettling(std::chrono::steady_clock::time_point at);
  void settleDue();
  void settle(Idle& idle);
  void evict(std::uint64_t id);
  std::list<Idle>::iterator release(std::list<Idle>::iterator it);

  boost::asio::any_io_executor executor_;
  PoolLimits limits_;
  std::list<Idle> idle_;  // oldest first
  std::uint64_t nextId_ = 0;
  boost::asio::steady_timer settling_;  // armed for the oldest unsettled connection
  bool settlingArmed_ = false;
  // The settling timer's handler reaches the pool through this; cleared when the pool goes.
  std::shared_ptr<ConnectionPool*> self_ = std::make_shared<ConnectionPool*>(this);
};

}  // namespace getid::device
