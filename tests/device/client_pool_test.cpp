// The connection pool's own limits, with short times and real loopback connections.
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include "connection_pool.h"
#include "test_support.h"

namespace getid::device {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

class Pool : public ::testing::Test {
 protected:
  // A connected client side for the pool under `key`; the device side stays in devices_.
  std::shared_ptr<Connection> connect(const std::string& key) {
    auto connection = std::make_shared<Connection>(io_.get_executor());
    connection->socket().connect(acceptor_.local_endpoint());
    devices_.push_back(acceptor_.accept());
    connection->poolKey = key;
    return connection;
  }
  // Whether the device side of connection `index` has seen the client close it.
  bool closedByClient(std::size_t index) {
    char byte;
    boost::system::error_code ec;
    devices_[index].non_blocking(true);
    devices_[index].receive(asio::buffer(&byte, 1), 0, ec);
    return ec == asio::error::eof;
  }

  asio::io_context io_;
  tcp::acceptor acceptor_{io_, tcp::endpoint(asio::ip::make_address(test::uniqueLoopback()), 0)};
  std::vector<tcp::socket> devices_;
};

TEST_F(Pool, KeepsTwoPerKeyAndClosesTheRest) {
  ConnectionPool pool(io_.get_executor(), PoolLimits{2, 100, 10s});
  for (int i = 0; i < 3; ++i) pool.put(connect("a"));
  io_.run_for(20ms);

  EXPECT_EQ(pool.idleCount(), 2u);
  EXPECT_FALSE(closedByClient(0));
  EXPECT_FALSE(closedByClient(1));
  EXPECT_TRUE(closedByClient(2));
}

TEST_F(Pool, TakesTheMostRecentOfItsKeyMarkedReused) {
  ConnectionPool pool(io_.get_executor(), PoolLimits{2, 100, 10s});
  auto older = connect("a");
  auto newer = connect("a");
  pool.put(older);
  pool.put(newer);
  pool.put(connect("b"));

  const auto taken = pool.take("a");

  EXPECT_EQ(taken, newer);
  EXPECT_TRUE(taken->reused);
  EXPECT_EQ(pool.take("c"), nullptr);
  EXPECT_EQ(pool.idleCount(), 2u);
}

TEST_F(Pool, FullPoolDropsItsOldestConnection) {
  ConnectionPool pool(io_.get_executor(), PoolLimits{2, 3, 10s});
  for (const char* key : {"k1", "k2", "k3", "k4"}) pool.put(connect(key));
  io_.run_for(20ms);

  EXPECT_EQ(pool.idleCount(), 3u);
  EXPECT_TRUE(closedByClient(0));
  EXPECT_EQ(pool.take("k1"), nullptr);
  EXPECT_NE(pool.take("k4"), nullptr);
}

TEST_F(Pool, IdleConnectionsCloseAfterTheTimeout) {
  ConnectionPool pool(io_.get_executor(), PoolLimits{2, 100, 200ms});
  pool.put(connect("a"));
  io_.run_for(50ms);
  ASSERT_EQ(pool.idleCount(), 1u);

  io_.run_for(400ms);

  EXPECT_EQ(pool.idleCount(), 0u);
  EXPECT_TRUE(closedByClient(0));
}

TEST_F(Pool, ConnectionPastTheTimeoutIsNotTakenBeforeTheLoopTurns) {
  // A blocking lookup runs the loop only while it lasts, so the timer may not have run yet.
  ConnectionPool pool(io_.get_executor(), PoolLimits{2, 100, 50ms});
  pool.put(connect("a"));
  std::this_thread::sleep_for(100ms);

  EXPECT_EQ(pool.take("a"), nullptr);
  EXPECT_EQ(pool.idleCount(), 0u);
  EXPECT_TRUE(closedByClient(0));
}

TEST_F(Pool, ConnectionTheDeviceClosesLeavesThePool) {
  struct Case {
    const char* name;
    bool runLoop;  // whether the event loop turns between the close and the take
  };
  for (const Case c : {Case{"noticed while idle", true}, Case{"noticed at take", false}}) {
    SCOPED_TRACE(c.name);
    ConnectionPool pool(io_.get_executor(), PoolLimits{2, 100, 10s});
    pool.put(connect("a"));
    devices_.back().close();
    std::this_thread::sleep_for(20ms);
    if (c.runLoop) {
      io_.run_for(50ms);
      EXPECT_EQ(pool.idleCount(), 0u);
    }
    EXPECT_EQ(pool.take("a"), nullptr);
  }
}

}  // namespace
}  // namespace getid::device
