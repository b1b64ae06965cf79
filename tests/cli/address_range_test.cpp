#include "address_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace getid::cli {
namespace {

TEST(AddressRange, ExpandsToHostAddressesInOrder) {
  struct Case {
    const char* range;
    std::size_t count;
    std::vector<std::string> firstAddresses;
    std::string lastAddress;
  };
  const std::vector<Case> cases = {
      {"192.168.1.0/24", 254, {"192.168.1.1", "192.168.1.2"}, "192.168.1.254"},
      {"192.168.1.0/30", 2, {"192.168.1.1"}, "192.168.1.2"},
      {"192.168.1.4/31", 2, {"192.168.1.4"}, "192.168.1.5"},
      {"10.1.2.3/32", 1, {"10.1.2.3"}, "10.1.2.3"},
      {"172.16.0.0/16", 65534, {"172.16.0.1"}, "172.16.255.254"},
      {"10.0.0.0/23", 510, {"10.0.0.1"}, "10.0.1.254"},  // carries into the third byte
      {"fd00::/120", 256, {"fd00::", "fd00::1"}, "fd00::ff"},
      {"fd00::/112", 65536, {"fd00::"}, "fd00::ffff"},
      {"fd12:3400::/126", 4, {"fd12:3400::", "fd12:3400::1"}, "fd12:3400::3"},
      {"fd00::1/128", 1, {"fd00::1"}, "fd00::1"},
      {"FD00:0:0:0:0:0:0:0/127", 2, {"fd00::"}, "fd00::1"},
      {"::ffff:192.168.0.0/126", 4, {"::ffff:192.168.0.0"}, "::ffff:192.168.0.3"},
      {" 192.168.7.0/31\t", 2, {"192.168.7.0"}, "192.168.7.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const auto addresses = expandRange(c.range);
    ASSERT_TRUE(addresses) << addresses.error().message;
    ASSERT_EQ(addresses->size(), c.count);
    for (std::size_t i = 0; i < c.firstAddresses.size(); ++i) EXPECT_EQ((*addresses)[i], c.firstAddresses[i]);
    EXPECT_EQ(addresses->back(), c.lastAddress);
  }
}

TEST(AddressRange, RefusesRangesThatAreNotWhollyPrivateTooLargeOrMalformed) {
  struct Case {
    const char* range;
    const char* reason;  // a word the message must hold
  };
  const std::vector<Case> cases = {
      {"8.8.8.0/24", "private"},
      {"192.168.0.0/15", "65536"},  // too large before the privacy question
      {"10.0.0.0/8", "65536"},
      {"172.31.255.0/23", "host bits"},
      {"172.32.0.0/24", "private"},
      {"127.0.0.0/24", "private"},
      {"fe80::/120", "private"},
      {"fd00::/111", "65536"},
      {"fd00::/64", "65536"},
      {"fe00::/120", "private"},
      {"192.168.1.1/24", "host bits"},
      {"fd00::1/120", "host bits"},
      {"192.168.1.0/33", "invalid"},
      {"fd00::/129", "invalid"},
      {"192.168.1.0/", "invalid"},
      {"192.168.1.0/024", "invalid"},
      {"192.168.1.0/+24", "invalid"},
      {"192.168.1.0/24/24", "invalid"},
      {"192.168.01.0/24", "invalid"},
      {"/24", "invalid"},
      {"[fd00::]/120", "invalid"},
      {"fd00::%1/120", "invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const auto addresses = expandRange(c.range);
    ASSERT_FALSE(addresses);
    EXPECT_NE(addresses.error().message.find(c.reason), std::string::npos) << addresses.error().message;
    EXPECT_NE(addresses.error().message.find(c.range), std::string::npos) << addresses.error().message;
  }
}

TEST(AddressRange, FormatsRfc5952Text) {
  struct Case {
    const char* typed;
    const char* canonical;
  };
  const std::vector<Case> cases = {
      {"FD00:0000:0000:0000:0000:0000:0000:0001", "fd00::1"},
      {"fd00:0:0:1:0:0:0:1", "fd00:0:0:1::1"},      // the longer run wins
      {"fd00:0:0:1:1:0:0:1", "fd00::1:1:0:0:1"},    // equal runs: the first
      {"fd00:1:0:1:1:1:1:1", "fd00:1:0:1:1:1:1:1"}, // a single zero group stays
      {"fd00:abcd:ef01:2345:6789:ABCD:EF01:2345", "fd00:abcd:ef01:2345:6789:abcd:ef01:2345"},
      {"fd00::", "fd00::"},
      {"0:0:0:0:0:0:0:1", "::1"},
      {"::", "::"},
      {"::ffff:c0a8:114", "::ffff:192.168.1.20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto address = parseIpAddress(c.typed);
    ASSERT_TRUE(address);
    EXPECT_EQ(formatAddress(*address, false), c.canonical);
  }
  EXPECT_EQ(formatAddress(*parseIpAddress("10.20.30.40"), true), "10.20.30.40");
}

TEST(AddressRange, OnlyArgumentsWithASlashAreRanges) {
  EXPECT_TRUE(isRangeArgument("10.0.0.0/24"));
  EXPECT_TRUE(isRangeArgument("/"));
  EXPECT_FALSE(isRangeArgument("10.0.0.1"));
  EXPECT_FALSE(isRangeArgument("fd00::1"));
}

}  // namespace
}  // namespace getid::cli
