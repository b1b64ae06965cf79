#include "connection_pool.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "dialer.h"
#include "invariant.h"
#include "socket_peek.h"

namespace getid::device {

struct ConnectionPool::Idle {
  std::uint64_t id;
  std::shared_ptr<Connection> connection;
  std::chrono::steady_clock::time_point timeout;
  std::unique_ptr<boost::asio::steady_timer> timer;  // once watched
};

ConnectionPool::ConnectionPool(const boost::asio::any_io_executor& executor, PoolLimits limits)
    : executor_(executor), limits_(limits) {}

ConnectionPool::~ConnectionPool() {
  *self_ = nullptr;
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

// A device that closes an idle connection, or sends on it unasked, makes it useless for the next
// request: the socket turning readable evicts it, as does the idle timeout. The watch starts
// once the event loop has turned: a connection taken again within the same step (the sign-in's,
// for the node information) is then never watched, and each watch costs a system call.
void ConnectionPool::watch(std::uint64_t id) {
  const auto it = std::find_if(idle_.begin(), idle_.end(), [id](const Idle& i) { return i.id == id; });
  if (it == idle_.end() || it->timer) return;
  it->timer = std::make_unique<boost::asio::steady_timer>(executor_, it->timeout);
  it->timer->async_wait([this, id](const ErrorCode& ec) {
    if (!ec) evict(id);
  });
  it->connection->socket().async_wait(boost::asio::ip::tcp::socket::wait_read,
                                      [this, id](const ErrorCode& ec) {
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
    const bool timedOut = it->timeout <= std::chrono::steady_clock::now();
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
  if (!connection->keepAlive) {
    enableKeepAlive(connection->socket());
    connection->keepAlive = true;
  }
  const auto id = nextId_++;
  idle_.push_back(Idle{id, std::move(connection), std::chrono::steady_clock::now() + limits_.idleTimeout, nullptr});
  GETID_ASSERT(idle_.size() <= limits_.idleInAll && static_cast<std::size_t>(sameKey) < limits_.idlePerKey);
  boost::asio::post(executor_, [self = self_, id] {
    if (*self) (*self)->watch(id);
  });
}

}  // namespace getid::device
