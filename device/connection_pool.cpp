#include "connection_pool.h"

#include <algorithm>
#include <boost/asio/steady_timer.hpp>

#include "dialer.h"
#include "invariant.h"
#include "socket_peek.h"

namespace getid::device {

using Clock = std::chrono::steady_clock;

struct ConnectionPool::Idle {
  std::uint64_t id;
  std::shared_ptr<Connection> connection;
  Clock::time_point since, timeout;
  std::unique_ptr<boost::asio::steady_timer> timer;  // once settled
};

ConnectionPool::ConnectionPool(const boost::asio::any_io_executor& executor, PoolLimits limits)
    : executor_(executor), limits_(limits), settling_(executor) {}

ConnectionPool::~ConnectionPool() {
  *self_ = nullptr;
  settling_.cancel();
  for (auto it = idle_.begin(); it != idle_.end();) it = release(it);
}

std::list<ConnectionPool::Idle>::iterator ConnectionPool::release(std::list<Idle>::iterator it) {
  if (it->timer) {
    ErrorCode ignored;
    it->timer->cancel();
    it->connection->socket().cancel(ignored);
  }
  return idle_.erase(it);
}

void ConnectionPool::evict(std::uint64_t id) {
  const auto it = std::find_if(idle_.begin(), idle_.end(), [id](const Idle& i) { return i.id == id; });
  if (it == idle_.end()) return;
  it->connection->close();
  release(it);
}

void ConnectionPool::armSettling(Clock::time_point at) {
  settlingArmed_ = true;
  settling_.expires_at(at);
  settling_.async_wait([self = self_](const ErrorCode& ec) {
    if (ec || !*self) return;
    (*self)->settlingArmed_ = false;
    (*self)->settleDue();
  });
}

void ConnectionPool::settleDue() {
  const auto now = Clock::now();
  for (Idle& idle : idle_) {
    if (idle.timer) continue;
    // Oldest first: the first one not yet due is the next to be.
    if (idle.since + kSettleDelay > now) return armSettling(idle.since + kSettleDelay);
    settle(idle);
  }
}

void ConnectionPool::settleNow() {
  for (Idle& idle : idle_)
    if (!idle.timer) settle(idle);
}

// A device that closes an idle connection, or sends on it unasked, makes it useless for the next
// request: the socket turning readable evicts it, as does the idle timeout.
void ConnectionPool::settle(Idle& idle) {
  if (!idle.connection->keepAlive) {
    enableKeepAlive(idle.connection->socket());
    idle.connection->keepAlive = true;
  }
  const auto id = idle.id;
  idle.timer = std::make_unique<boost::asio::steady_timer>(executor_, idle.timeout);
  idle.timer->async_wait([this, id](const ErrorCode& ec) {
    if (!ec) evict(id);
  });
  idle.connection->socket().async_wait(boost::asio::ip::tcp::socket::wait_read, [this, id](const ErrorCode& ec) {
    if (ec != boost::asio::error::operation_aborted) evict(id);
  });
}

std::shared_ptr<Connection> ConnectionPool::take(const std::string& key) {
  for (auto it = idle_.rbegin(); it != idle_.rend();) {
    if (it->connection->poolKey != key) {
      ++it;
      continue;
    }
    auto connection = it->connection;
    // A blocking lookup runs the event loop only while it lasts, so the timer may not have been
    // seen yet.
    const bool timedOut = it->timeout <= Clock::now();
    it = std::make_reverse_iterator(release(std::next(it).base()));
    if (timedOut) {
      connection->close();
      continue;
    }
    // The watch learns of a close only when the event loop next turns; a close that has already
    // arrived is seen here at once, before a request is written into a dead connection.
    if (!quietAndOpen(connection->socket())) {
      connection->close();
      continue;
    }
    // Taken out of the pool before it is handed on: never idle and in use at once.
    GETID_ASSERT(std::none_of(idle_.begin(), idle_.end(), [&](const Idle& i) { return i.connection == connection; }));
    connection->reused = true;
    return connection;
  }
  return nullptr;
}

void ConnectionPool::put(std::shared_ptr<Connection> connection) {
  // Only an open connection that no request holds any more comes back, and only once.
  GETID_ASSERT(connection && connection->socket().is_open());
  GETID_ASSERT(std::none_of(idle_.begin(), idle_.end(), [&](const Idle& i) { return i.connection == connection; }));
  const auto sameKey = std::count_if(idle_.begin(), idle_.end(), [&](const Idle& i) {
    return i.connection->poolKey == connection->poolKey;
  });
  if (static_cast<std::size_t>(sameKey) >= limits_.idlePerKey || limits_.idleInAll == 0) {
    connection->close();
    return;
  }
  if (idle_.size() >= limits_.idleInAll) {
    idle_.front().connection->close();
    release(idle_.begin());
  }
  const auto now = Clock::now();
  idle_.push_back(Idle{nextId_++, std::move(connection), now, now + limits_.idleTimeout, nullptr});
  GETID_ASSERT(idle_.size() <= limits_.idleInAll && static_cast<std::size_t>(sameKey) < limits_.idlePerKey);
  if (!settlingArmed_) armSettling(now + kSettleDelay);
}

}  // namespace getid::device
