/*
 * Checks the expansion of address range text against tables of cases. Each table sends its text
 * through expandRangeExpression, which yields either the addresses with any notes or an error
 * whose message is examined. Further tests cover the parts around it: parseIpAddress and
 * formatAddress turn typed text into its canonical form, and isRangeArgument decides whether an
 * argument counts as a range at all. The tests share no state, and SCOPED_TRACE puts the failing
 * case's text into the output.
 */
#include "address_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace getid::cli {
namespace {

// An IPv4 prefix up to /30 leaves out its first and last address, so a /24 gives 256 - 2 = 254,
// while /31 and /32 keep all of theirs. IPv6 prefixes leave out nothing: a /120 gives 256.
TEST(AddressRange, ExpandsToHostAddressesInOrder) {
  struct Case {
    const char* range;
    std::size_t count;
    // May be shorter than the expansion: only the leading addresses listed here are compared.
    std::vector<std::string> firstAddresses;
    std::string lastAddress;
  };
  // A short end after the dash replaces the last part of the start, decimal for IPv4 and
  // hexadecimal for IPv6: fd00::5-4A runs from 5 to 74, so 74 - 5 + 1 = 70 addresses. Ranges of
  // exactly 65536 are the largest accepted. The comma list adds up its items in the order typed: 1
  // + 1 + 2 + 2 = 6.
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
      // Dash ranges, both ends included, and comma lists.
      {"10.0.0.5-10.0.0.40", 36, {"10.0.0.5", "10.0.0.6"}, "10.0.0.40"},
      {"10.0.0.5-40", 36, {"10.0.0.5"}, "10.0.0.40"},
      {"10.0.0.250-10.0.1.3", 10, {"10.0.0.250"}, "10.0.1.3"},  // across a byte
      {"10.0.0.7-7", 1, {"10.0.0.7"}, "10.0.0.7"},
      {"192.168.0.0-192.168.255.255", 65536, {"192.168.0.0"}, "192.168.255.255"},
      {"fd00::5-fd00::40", 60, {"fd00::5"}, "fd00::40"},
      {"fd00::fff0-fd00::1:0", 17, {"fd00::fff0"}, "fd00::1:0"},  // carries into the next group
      {"fd00::5-4A", 70, {"fd00::5"}, "fd00::4a"},
      {"10.0.0.1,fd00::1,10.0.0.8-9,10.1.0.0/30", 6, {"10.0.0.1", "fd00::1", "10.0.0.8", "10.0.0.9", "10.1.0.1"},
       "10.1.0.2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const auto expansion = expandRangeExpression(c.range);
    ASSERT_TRUE(expansion) << expansion.error().message;
    const auto& addresses = expansion->addresses;
    // Must stay an ASSERT: the indexing and back() below rely on the size. It also leaves the
    // whole test, so later cases do not run after a failure here.
    ASSERT_EQ(addresses.size(), c.count);
    for (std::size_t i = 0; i < c.firstAddresses.size(); ++i) EXPECT_EQ(addresses[i], c.firstAddresses[i]);
    EXPECT_EQ(addresses.back(), c.lastAddress);
    // A range that starts on its network address, or is given by its two ends, is expanded without
    // remark.
    EXPECT_TRUE(expansion->notes.empty());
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
      {"172.32.0.0/24", "private"},
      {"127.0.0.0/24", "private"},
      {"fe80::/120", "private"},
      {"fd00::/111", "65536"},
      {"fd00::/64", "65536"},
      {"fe00::/120", "private"},
      {"10.0.0.40-10.0.0.5", "ends before"},
      {"10.0.0.5-300", "invalid"},
      {"10.0.0.5-", "invalid"},
      {"10.0.0.5-fd00::1", "invalid"},
      {"10.0.0.5-x", "invalid"},
      {"10.0.0.0-10.1.0.0", "65536"},
      {"172.31.255.0-172.32.0.5", "private"},
      {"fd00::5-fd00:0:0:1::1", "/64"},
      {"fd00::-fd00::1:0", "65536"},
      {"fd00::5-12345", "invalid"},
      {"10.0.0.1,8.8.8.8", "private"},
      {"10.0.0.1,,10.0.0.2", "invalid"},
      {"10.0.0.1,nonsense", "invalid"},
      {"10.0.0.0/16,10.1.0.0/24", "65536"},  // together too many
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
    const auto addresses = expandRangeExpression(c.range);
    ASSERT_FALSE(addresses);
    EXPECT_NE(addresses.error().message.find(c.reason), std::string::npos) << addresses.error().message;
    // The message has to quote the expression exactly as typed, a comma list in full and not just
    // its bad item.
    EXPECT_NE(addresses.error().message.find(c.range), std::string::npos) << addresses.error().message;
  }
}

TEST(AddressRange, HostBitsSetStandForTheNetworkWithANote) {
  struct Case {
    const char* range;
    std::size_t count;
    const char* first;
    const char* note;
  };
  const std::vector<Case> cases = {
      {"10.200.1.5/24", 254, "10.200.1.1", "10.200.1.5/24 has host bits set: taken as 10.200.1.0/24"},
      {"172.31.255.0/23", 510, "172.31.254.1", "172.31.255.0/23 has host bits set: taken as 172.31.254.0/23"},
      {"fd00::1/120", 256, "fd00::", "fd00::1/120 has host bits set: taken as fd00::/120"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const auto expansion = expandRangeExpression(c.range);
    ASSERT_TRUE(expansion) << expansion.error().message;
    EXPECT_EQ(expansion->addresses.size(), c.count);
    EXPECT_EQ(expansion->addresses.front(), c.first);
    // Compares the whole list, so a second note would fail as well.
    EXPECT_EQ(expansion->notes, std::vector<std::string>{c.note});
  }
}

TEST(AddressRange, FormatsRfc5952Text) {
  struct Case {
    const char* typed;
    const char* canonical;
  };
  // The last case shows an IPv4-mapped address: its final two groups c0a8:114 are the bytes 192,
  // 168, 1 and 20, and are written in dotted form.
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
  // The second argument is true for this IPv4 address and false for the IPv6 texts above.
  EXPECT_EQ(formatAddress(*parseIpAddress("10.20.30.40"), true), "10.20.30.40");
}

// A comma, or a dash further in than the first character, marks a range just as a slash does. The
// text need not be valid for that: a lone slash already counts.
TEST(AddressRange, OnlyArgumentsWithASlashAreRanges) {
  EXPECT_TRUE(isRangeArgument("10.0.0.0/24"));
  EXPECT_TRUE(isRangeArgument("/"));
  EXPECT_FALSE(isRangeArgument("10.0.0.1"));
  EXPECT_FALSE(isRangeArgument("fd00::1"));
  EXPECT_TRUE(isRangeArgument("10.0.0.1-9"));
  EXPECT_TRUE(isRangeArgument("10.0.0.1,10.0.0.2"));
  EXPECT_FALSE(isRangeArgument("-x"));  // after --: an input for the address check
}

}  // namespace
}  // namespace getid::cli
