// The window over a link that loses every packet (nftables inside the test's own network
// namespace): the lookup ends at the sign-in bound with the time-out message, and the window
// takes input again afterwards.
#include <gtest/gtest.h>

#include "device_lookup.h"
#include "fake_device.h"
#include "packet_loss.h"
#include "window_test_support.h"

namespace getid::test {
namespace {

using namespace std::chrono_literals;
using tools::FakeDevice;
using tools::standardDevice;

class WindowLossyLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(inTestNetns()) << "must run inside support/run_in_netns";
    ASSERT_TRUE(window.showActive());
  }

  DeviceClientEnvironment environment;  // before the window, which makes the client
  TestWindow window{deviceClientLookup()};
};

TEST_F(WindowLossyLink, ADeadLinkEndsWithTheTimeOutMessageAndTheWindowTakesInputAgain) {
  FakeDevice lost("10.200.0.2");
  FakeDevice reachable("10.200.0.1");
  reachable.setScenario(standardDevice("N1234567890", "Acme"));
  PacketLoss loss("10.200.0.2", 100);

  window->ipEntry()->setText("10.200.0.2");
  const auto started = Clock::now();
  systemClick(window->getIdButton());
  // The click's handler waits for the device inside this event loop.
  ASSERT_TRUE(waitUntil([&] { return !window->statusLabel()->text().isEmpty(); }, 10s))
      << "the lookup never ended";
  const auto took = Clock::now() - started;
  EXPECT_FALSE(window->lookupRunning());

  EXPECT_EQ(window->statusLabel()->text().toStdString(),
            "Failed to get ID: Post \"http://10.200.0.2:28889/api/signin\": deadline exceeded "
            "(time limit of the client exceeded while awaiting response headers)");
  EXPECT_GE(took, 2s) << "the sign-in bound is 2 s";
  EXPECT_LE(took, 2500ms);
  EXPECT_TRUE(lost.requests().empty()) << "a request crossed a dead link";
  EXPECT_GT(loss.counts().dropped, 0u);
  EXPECT_TRUE(window->lastNodeId().empty());

  // Typing reaches the entry again, and the next lookup over a good link finds its device.
  systemClick(window->ipEntry());
  systemKey(window->ipEntry(), Qt::Key_End);
  systemKey(window->ipEntry(), Qt::Key_Backspace);
  systemKey(window->ipEntry(), Qt::Key_1, Qt::NoModifier, "1");
  ASSERT_TRUE(waitUntil([&] { return window->ipEntry()->text() == "10.200.0.1"; }, 2s))
      << window->ipEntry()->text().toStdString();
  systemKey(window->ipEntry(), Qt::Key_Return, Qt::NoModifier, "\r");
  ASSERT_TRUE(waitUntil([&] { return window->lastNodeId() == "N1234567890"; }, 5s))
      << window->statusLabel()->text().toStdString();
  EXPECT_FALSE(window->lookupRunning());
  EXPECT_EQ(window->consoleEntry()->text().toStdString(),
            "[web console]: http://10.200.0.1:28889  [password]:567890");
  EXPECT_EQ(reachable.requests().size(), 2u);
}

}  // namespace
}  // namespace getid::test
