// The Get ID action against a fake device on private addresses (inside the test network
// namespace): what each outcome leaves in the status line, the text cells, the QR image and
// the two read-only entries.
#include <gtest/gtest.h>

#include <optional>

#include "address.h"
#include "device_lookup.h"
#include "fake_device.h"
#include "lookup_outcome.h"
#include "qr_text.h"
#include "window_test_support.h"

namespace getid::test {
namespace {

using tools::FakeDevice;
using tools::standardDevice;

// Everything a lookup may change, for before/after comparisons.
struct Shown {
  std::string status, lastNodeId, qrContent, idEntry, consoleEntry;
  std::optional<std::vector<std::uint8_t>> image;
  bool operator==(const Shown&) const = default;
};

class WindowLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(inTestNetns()) << "must run inside support/run_in_netns";
    ASSERT_TRUE(window.showActive());
  }

  void lookUp(const QString& typed) {
    window->ipEntry()->setText(typed);
    QTest::mouseClick(window->getIdButton(), Qt::LeftButton);
    waitUntil([&] { return !window->lookupRunning(); });  // the device answers on its own thread
    ASSERT_FALSE(window->lookupRunning());
  }

  Shown shown() const {
    Shown s{window->statusLabel()->text().toStdString(), window->lastNodeId(), window->qrContent(),
            window->idEntry()->text().toStdString(), window->consoleEntry()->text().toStdString(),
            std::nullopt};
    if (const IndexedImage* image = window->qrImage()->image()) s.image = image->pixels;
    return s;
  }

  DeviceClientEnvironment environment;  // before the window, which makes the client
  TestWindow window{deviceClientLookup()};
};

TEST_F(WindowLookup, SuccessShowsTheQrCodeItsTextAndTheConsoleLineAndKeepsTheMessage) {
  struct Case {
    const char* name;
    std::string deviceAddress, typed, oemName, nodeId;
    std::string qrText, consoleLine;
  };
  const std::string link = std::string(bindPageBase) + "/antbind?device_id=";
  const std::vector<Case> cases{
      {"other OEM: the bare node ID", "10.200.0.1", "10.200.0.1", "Acme", "N1234567890", "N1234567890",
       "[web console]: http://10.200.0.1:28889  [password]:567890"},
      {"Tolvane: the binding link, unescaped", "10.200.0.1", "10.200.0.1", "Tolvane", "AB&c d#?\xC3\xA9xyz",
       link + "AB&c d#?\xC3\xA9xyz", "[web console]: http://10.200.0.1:28889  [password]:?\xC3\xA9xyz"},
      {"tolvane in small letters: the bare node ID", "10.200.0.1", "10.200.0.1", "tolvane", "N000111222",
       "N000111222", "[web console]: http://10.200.0.1:28889  [password]:111222"},
      {"IPv6 as typed, white space trimmed", "fd00::1", " FD00::1\t\xE3\x80\x80", "", "N987654321",
       "N987654321", "[web console]: http://[FD00::1]:28889  [password]:654321"},
  };
  window->statusLabel()->setText("Not a private IP address");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device(c.deviceAddress);
    device.setScenario(standardDevice(c.nodeId, c.oemName));
    lookUp(QString::fromStdString(c.typed));
    const Shown now = shown();
    EXPECT_EQ(now.status, "Not a private IP address");
    EXPECT_EQ(now.lastNodeId, c.nodeId);
    EXPECT_EQ(now.qrContent, c.qrText);
    EXPECT_EQ(now.idEntry, c.qrText);
    EXPECT_EQ(now.consoleEntry, c.consoleLine);
    const LookupOutcome expected = lookupOutcome(trimWhiteSpace(c.typed), c.oemName, c.nodeId);
    ASSERT_TRUE(expected.image.has_value());
    EXPECT_EQ(now.image, expected.image->pixels);
    EXPECT_EQ(device.requests().size(), 2u);
  }
}

// Each case starts from the screen that one good lookup left behind.
class WindowLookupAfterSuccess : public WindowLookup {
 protected:
  void SetUp() override {
    WindowLookup::SetUp();
    device.setScenario(standardDevice("N1234567890", "Acme"));
    lookUp("10.200.0.1");
    ASSERT_EQ(window->lastNodeId(), "N1234567890");
    earlier = shown();
  }
  FakeDevice device{"10.200.0.1"};
  Shown earlier;
};

TEST_F(WindowLookupAfterSuccess, EveryStopBeforeTheQrStepChangesOnlyTheMessage) {
  FakeDevice refusing("10.200.0.3");
  refusing.setScenario(standardDevice("N5555555555", "Acme", "another password"));
  struct Case {
    const char* name;
    QString typed;
    std::string message;  // a prefix when the text after it is the client's
    bool reachesDevice;
  };
  const Case cases[] = {
      {"empty", "", "IP address is empty", false},
      {"white space only", " \t\u00A0\u3000", "IP address is empty", false},
      {"port", "10.200.0.1:80", "Invalid IP address", false},
      {"zero-width space is not white space", "10.200.0.1\u200B", "Invalid IP address", false},
      {"brackets", "[fd00::1]", "Invalid IP address", false},
      {"loopback", "127.0.0.1", "Not a private IP address", false},
      {"public", "8.8.8.8", "Not a private IP address", false},
      {"nothing listens there", "10.200.0.2", "Failed to get ID: ", false},
      {"sign-in refused", "10.200.0.3", "Failed to get ID: ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t requestsBefore = device.requests().size() + refusing.requests().size();
    lookUp(c.typed);
    Shown now = shown();
    if (c.message.ends_with(": ")) {
      EXPECT_TRUE(now.status.starts_with(c.message)) << now.status;
      EXPECT_GT(now.status.size(), c.message.size());
    } else {
      EXPECT_EQ(now.status, c.message);
    }
    now.status = earlier.status;
    EXPECT_EQ(now, earlier);
    const std::size_t requestsAfter = device.requests().size() + refusing.requests().size();
    EXPECT_EQ(requestsAfter > requestsBefore, c.reachesDevice);
  }
}

TEST_F(WindowLookupAfterSuccess, QrFailureRecordsTheNewIdButKeepsTheEarlierCode) {
  struct Case {
    const char* name;
    std::string oemName, nodeId, message;
  };
  const Case cases[] = {
      {"empty node ID", "Acme", "", "Failed to generate QR code: no data to encode"},
      {"node ID too long for version 40", "Acme", std::string(2400, 'a'),
       "Failed to generate QR code: content too long to encode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.setScenario(standardDevice(c.nodeId, c.oemName));
    lookUp("10.200.0.1");
    const Shown now = shown();
    EXPECT_EQ(now.status, c.message);
    EXPECT_EQ(now.lastNodeId, c.nodeId);
    EXPECT_EQ(now.qrContent, c.nodeId);
    EXPECT_EQ(now.image, earlier.image);
    EXPECT_EQ(now.idEntry, earlier.idEntry);
    EXPECT_EQ(now.consoleEntry, earlier.consoleEntry);
  }
}

TEST_F(WindowLookupAfterSuccess, ASilentDeviceEndsTheLookupAtTheSigninLimit) {
  using namespace std::chrono_literals;
  device.setScenario([](const tools::RecordedRequest&) {
    tools::Reply reply;
    reply.silent = true;
    return reply;
  });
  const auto started = Clock::now();
  lookUp("10.200.0.1");
  const auto took = Clock::now() - started;
  EXPECT_TRUE(shown().status.starts_with("Failed to get ID: ")) << shown().status;
  EXPECT_GE(took, 1500ms);
  EXPECT_LT(took, 8s);
}

}  // namespace
}  // namespace getid::test
