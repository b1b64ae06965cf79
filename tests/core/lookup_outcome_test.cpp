#include "lookup_outcome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace getid {
namespace {

std::vector<std::uint8_t> pixelsFor(const std::string& text) {
  const auto symbol = makeQrSymbol(text);
  EXPECT_TRUE(symbol.has_value());
  return symbol ? renderQrImage(*symbol).pixels : std::vector<std::uint8_t>{};
}

TEST(LookupOutcome, CarriesTheQrTextItsImageAndTheConsoleLine) {
  struct Case {
    const char* name;
    std::string address, oemName, nodeId;
    std::string qrText, consoleLine;
  };
  const std::string link = "https://bind.tolvane.com/antbind?device_id=";
  const std::vector<Case> cases = {
      {"binding link for Tolvane", "192.168.1.20", "Tolvane", "7f3a91c2e4b8", link + "7f3a91c2e4b8",
       "[web console]: http://192.168.1.20:28889  [password]:c2e4b8"},
      {"bare ID for another OEM, IPv6 as typed", "FD00::1", "Acme", "node-0042",
       "node-0042", "[web console]: http://[FD00::1]:28889  [password]:e-0042"},
      {"case counts in the OEM name", "10.0.0.1", "tolvane", "ABCDEFGH", "ABCDEFGH",
       "[web console]: http://10.0.0.1:28889  [password]:CDEFGH"},
      {"empty OEM name", "10.0.0.1", "", "id#1 & ?", "id#1 & ?",
       "[web console]: http://10.0.0.1:28889  [password]:#1 & ?"},
      {"empty node ID with Tolvane still has a link", "10.0.0.1", "Tolvane", "", link,
       "[web console]: http://10.0.0.1:28889  [password]:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LookupOutcome outcome = lookupOutcome(c.address, c.oemName, c.nodeId);
    EXPECT_EQ(outcome.nodeId, c.nodeId);
    EXPECT_EQ(outcome.qrText, c.qrText);
    EXPECT_EQ(outcome.consoleLine, c.consoleLine);
    ASSERT_TRUE(outcome.image.has_value()) << outcome.image.error().message;
    EXPECT_EQ(outcome.image->width, kQrImageSide);
    EXPECT_EQ(outcome.image->pixels, pixelsFor(c.qrText));
    // Without the image the rest is the same, and no pixel is drawn.
    const LookupOutcome planned = lookupOutcome(c.address, c.oemName, c.nodeId, /*withImage=*/false);
    EXPECT_EQ(planned.qrText, c.qrText);
    EXPECT_EQ(planned.consoleLine, c.consoleLine);
    ASSERT_TRUE(planned.image.has_value()) << planned.image.error().message;
    EXPECT_TRUE(planned.image->pixels.empty());
  }
}

// The node ID and the QR text are kept even when no symbol can be made.
TEST(LookupOutcome, QrFailureKeepsNodeIdAndQrText) {
  struct Case {
    const char* name;
    std::string oemName, nodeId;
    std::string qrText, status;
  };
  const std::string link = "https://bind.tolvane.com/antbind?device_id=";
  const std::vector<Case> cases = {
      {"empty node ID", "Acme", "", "", "Failed to generate QR code: no data to encode"},
      {"too long for version 40", "", std::string(2332, 'n'), std::string(2332, 'n'),
       "Failed to generate QR code: content too long to encode"},
      {"link too long for version 40", "Tolvane", std::string(2300, 'n'),
       link + std::string(2300, 'n'), "Failed to generate QR code: content too long to encode"},
      {"more than a count can state", "", std::string(65536, 'n'), std::string(65536, 'n'),
       "Failed to generate QR code: length too long to be represented"},
  };
  for (const Case& c : cases) {
    for (const bool withImage : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (withImage ? "" : ", symbol only planned"));
      const LookupOutcome outcome = lookupOutcome("192.168.1.20", c.oemName, c.nodeId, withImage);
      EXPECT_EQ(outcome.nodeId, c.nodeId);
      EXPECT_EQ(outcome.qrText, c.qrText);
      ASSERT_FALSE(outcome.image.has_value());
      EXPECT_EQ(outcome.image.error().message, c.status);
    }
  }
}

TEST(LookupOutcome, DeviceFailureMessage) {
  EXPECT_EQ(failedToGetIdMessage(Error{"connection refused"}), "Failed to get ID: connection refused");
  EXPECT_EQ(failedToGetIdMessage(Error{""}), "Failed to get ID: ");
}

}  // namespace
}  // namespace getid
