#include "address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace getid {
namespace {

// The 16 bytes of an address as 32 hex digits, for readable expectations.
std::string hex(const IpAddress& a) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto b : a.bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(TrimWhiteSpace, RemovesEveryWhiteSpaceCharacterAtBothEnds) {
  const std::vector<std::string> whiteSpace = {
      "\t", "\n", "\v", "\f", "\r", " ", "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001",
      "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
      "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
  for (const auto& ws : whiteSpace) {
    SCOPED_TRACE(testing::PrintToString(ws));
    EXPECT_EQ(trimWhiteSpace(ws + "10.0.0.1" + ws), "10.0.0.1");
    EXPECT_EQ(trimWhiteSpace(ws + ws + ws), "");
  }
  // A mix of one-, two- and three-byte white space, several deep on each side.
  EXPECT_EQ(trimWhiteSpace(" \t\u00A0\u3000fd00::1\u3000\u00A0\r\n "), "fd00::1");
}

TEST(TrimWhiteSpace, LeavesInnerWhiteSpaceAndOtherCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::string trimmed;
  };
  const std::vector<Case> cases = {
      {"inner blanks stay", "  10.0. 0.1  ", "10.0. 0.1"},
      {"zero-width space is not white space", "\u200B10.0.0.1\u200B", "\u200B10.0.0.1\u200B"},
      {"mongolian vowel separator is not white space", "\u180E1.2.3.4", "\u180E1.2.3.4"},
      {"word joiner is not white space", "1.2.3.4\u2060", "1.2.3.4\u2060"},
      {"a cut-off three-byte sequence is not white space", "1.2.3.4\xE2\x80", "1.2.3.4\xE2\x80"},
      {"a continuation byte alone is not white space", "\xA0" "1.2.3.4", "\xA0" "1.2.3.4"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trimWhiteSpace(c.text), c.trimmed);
  }
}

TEST(ParseIpAddress, AcceptsTheTextFormsWithTheirBytes) {
  struct Case {
    const char* text;
    const char* bytes;
  };
  const std::vector<Case> cases = {
      {"192.168.1.20", "00000000000000000000ffffc0a80114"},
      {"0.0.0.0", "00000000000000000000ffff00000000"},
      {"255.255.255.255", "00000000000000000000ffffffffffff"},
      {"10.0.0.1", "00000000000000000000ffff0a000001"},
      {"::", "00000000000000000000000000000000"},
      {"::1", "00000000000000000000000000000001"},
      {"1::", "00010000000000000000000000000000"},
      {"fd00::1", "fd000000000000000000000000000001"},
      {"FD00::1", "fd000000000000000000000000000001"},
      {"fD0a:B::c", "fd0a000b00000000000000000000000c"},
      {"1:2:3:4:5:6:7:8", "00010002000300040005000600070008"},
      {"1:2:3:4:5:6:7::", "00010002000300040005000600070000"},
      {"::2:3:4:5:6:7:8", "00000002000300040005000600070008"},
      {"1:2:3::6:7:8", "00010002000300000000000600070008"},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "ffffffffffffffffffffffffffffffff"},
      {"0000:0:00:000:0:0:0:1", "00000000000000000000000000000001"},
      {"::ffff:c0a8:114", "00000000000000000000ffffc0a80114"},
      {"::ffff:192.168.1.20", "00000000000000000000ffffc0a80114"},
      {"::192.168.1.20", "000000000000000000000000c0a80114"},
      {"1:2:3:4:5:6:10.0.0.1", "000100020003000400050006" "0a000001"},
      {"1::5:6:255.0.0.0", "000100000000000000050006ff000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto address = parseIpAddress(c.text);
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(hex(*address), c.bytes);
  }
}

TEST(ParseIpAddress, RefusesEverythingElse) {
  const std::vector<std::string> invalid = {
      // IPv4
      "192.168.001.020", "010.0.0.1", "10.00.0.1", "192.168.1.20:80", "192.168.1", "192.168.1.20.",
      "1.2.3.4.", ".1.2.3", "1..2.3", "1.2.3.4.5", "256.0.0.1", "10.0.0.256", "1000.0.0.1",
      "+1.2.3.4", "-1.2.3.4", "1.2.3.-4", " 10.0.0.1", "10.0.0.1 ", "10.0.0.1\n", "10.0.0.0x1",
      "0x0a.0.0.1", "10.0.0.1%eth0", "10.0.0.1/8", "1.2.3.4\u200B",
      // no separator, or a '%' first
      "", "localhost", "device.local", "12345", "%", "%10.0.0.1", "%fd00::1", "fd00%1::1",
      // IPv6
      ":::", "1::2::3", "::1::", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8::",
      "::1:2:3:4:5:6:7:8", ":1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8:", ":1::", "1::2:", "12345::1",
      "fd00::10000", "fd000::1", "g::1", "fd00::1 ", "[fd00::1]", "[fd00::1]:28889", "fd00::1%",
      "fe80::1%3", "fe80::1%eth0", "::1.2.3.4:5", "1.2.3.4::", "::1.2.3", "::1.2.3.4.5",
      "::01.2.3.4", "::256.1.2.3", "1:2:3:4:5:6:7:1.2.3.4", "1:2:3:4:5:1.2.3.4", "::1.2.3.4::",
      "::ffff:1.2.3.4%1", "fd00::1/64", "fd00:::1", "fd00::-1", "::+1"};
  for (const auto& text : invalid) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_FALSE(parseIpAddress(text).has_value());
  }
}

TEST(IsPrivateAddress, ClassifiesRangesAndTheirEdges) {
  struct Case {
    const char* text;
    bool isPrivate;
  };
  const std::vector<Case> cases = {
      {"10.0.0.0", true},          {"10.255.255.255", true},   {"9.255.255.255", false},
      {"11.0.0.0", false},         {"172.16.0.0", true},       {"172.31.255.255", true},
      {"172.15.255.255", false},   {"172.32.0.0", false},      {"192.168.0.0", true},
      {"192.168.255.255", true},   {"192.167.255.255", false}, {"192.169.0.1", false},
      {"8.8.8.8", false},          {"127.0.0.1", false},       {"169.254.10.1", false},
      {"100.64.0.1", false},       {"0.0.0.0", false},         {"224.0.0.1", false},
      {"255.255.255.255", false},  {"fd00::1", true},          {"FD00::1", true},
      {"fc00::1", true},           {"fdff:ffff::", true},      {"fe00::1", false},
      {"fbff::1", false},          {"::1", false},             {"::", false},
      {"fe80::1", false},          {"ff02::1", false},         {"2001:db8::1", false},
      {"::ffff:192.168.1.20", true}, {"::ffff:c0a8:114", true}, {"::ffff:10.1.2.3", true},
      {"::ffff:8.8.8.8", false},   {"::192.168.1.20", false},  {"::c0a8:114", false},
      {"::fffe:192.168.1.20", false}, {"1::ffff:192.168.1.20", false},
      {"64:ff9b::10.0.0.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto address = parseIpAddress(c.text);
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(isPrivateAddress(*address), c.isPrivate);
  }
}

TEST(CheckAddress, GivesTheTrimmedTextOrTheMessage) {
  struct Case {
    const char* name;
    std::string typed;
    std::string result;  // the accepted text, or the message
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"empty", "", "IP address is empty", false},
      {"blanks only", "   ", "IP address is empty", false},
      {"tabs and other white space", "\t\u00A0\u3000\n", "IP address is empty", false},
      {"leading zeros", "192.168.001.020", "Invalid IP address", false},
      {"port", "192.168.1.20:80", "Invalid IP address", false},
      {"three fields", "192.168.1", "Invalid IP address", false},
      {"trailing dot", "192.168.1.20.", "Invalid IP address", false},
      {"brackets", "[fd00::1]", "Invalid IP address", false},
      {"zone", "fe80::1%3", "Invalid IP address", false},
      {"host name", "device.example", "Invalid IP address", false},
      {"zero-width space", "\u200B192.168.1.20", "Invalid IP address", false},
      {"inner blank", "192.168. 1.20", "Invalid IP address", false},
      {"invalid beats not-private", "127.0.0.01", "Invalid IP address", false},
      {"public", "8.8.8.8", "Not a private IP address", false},
      {"loopback", "127.0.0.1", "Not a private IP address", false},
      {"link-local", "169.254.10.1", "Not a private IP address", false},
      {"shared", "100.64.0.1", "Not a private IP address", false},
      {"ipv6 loopback", "::1", "Not a private IP address", false},
      {"ipv6 link-local", "fe80::1", "Not a private IP address", false},
      {"ipv4-compatible", "::192.168.1.20", "Not a private IP address", false},
      {"trimmed ipv4", " \t192.168.1.20\u00A0\u3000", "192.168.1.20", true},
      {"capitals kept, not normalised", "  FD00:0000::0001 ", "FD00:0000::0001", true},
      {"fd00", "fd00::1", "fd00::1", true},
      {"FD00 in capitals", "FD00::1", "FD00::1", true},
      {"fc00", "fc00::1", "fc00::1", true},
      {"ipv6 in ideographic spaces and tabs", "\u3000\tfd00::1\t\u3000", "fd00::1", true},
      {"mapped stays as typed", "::ffff:192.168.1.20", "::ffff:192.168.1.20", true},
      {"mapped in hex stays as typed", "::FFFF:C0A8:114", "::FFFF:C0A8:114", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto checked = checkAddress(c.typed);
    ASSERT_EQ(checked.has_value(), c.accepted);
    EXPECT_EQ(c.accepted ? *checked : checked.error().message, c.result);
  }
}

}  // namespace
}  // namespace getid
