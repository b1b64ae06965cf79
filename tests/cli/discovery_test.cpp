/*
 * Feeds hand-made interface lists to discoverAddresses and compares the addresses and notes it
 * returns with literal expectations. Each table row pairs its interfaces and prefix bound with the
 * expected result, and one loop runs them all. The expected addresses come from plain counting
 * over 32-bit integers, so a mistake in the network arithmetic under test is not repeated here.
 */
#include "discovery.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace getid::cli {
namespace {

// The literal must be a valid address, because the parse result is dereferenced without a check.
InterfaceAddress on(const char* name, const char* address, int prefix) {
  return {name, *parseIpAddress(address), prefix};
}

// Every address from first to last, both included, counted independently of the rule.
std::vector<std::string> span(std::uint32_t first, std::uint32_t last) {
  std::vector<std::string> out;
  for (std::uint32_t n = first; n <= last; ++n)
    out.push_back(std::to_string(n >> 24) + "." + std::to_string(n >> 16 & 255) + "." + std::to_string(n >> 8 & 255) +
                  "." + std::to_string(n & 255));
  return out;
}

constexpr std::uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) { return a << 24 | b << 16 | c << 8 | d; }

// Neither sorts nor drops duplicates, so the parts must be given in ascending order to match a
// sorted result.
std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(Discovery, EachPrivateNetworkUpToTheBoundAroundTheOwnAddress) {
  struct Case {
    const char* name;
    std::vector<InterfaceAddress> interfaces;
    // A network with a shorter prefix is cut down to this many bits around the own address; one
    // with an equal or longer prefix stays whole. With 22, a /16 becomes a /22 and a /24 is kept.
    int maxPrefix;
    std::vector<std::string> addresses;
    std::vector<std::string> notes;
  };
  const std::vector<Case> cases = {
      {"a /24 whole, the own address too",
       {on("eth0", "192.168.1.77", 24)}, 22,
       span(ip(192, 168, 1, 1), ip(192, 168, 1, 254)),
       {"--discover: 192.168.1.0/24 on eth0"}},
      {"a /16 narrowed to the /22 around the address",
       {on("lo", "10.200.0.1", 16)}, 22,
       span(ip(10, 200, 0, 1), ip(10, 200, 3, 254)),
       {"--discover: 10.200.0.0/22 on lo (around 10.200.0.1 of 10.200.0.0/16; --max allows more)"}},
      {"the /22 block holding an address high in a /12",
       {on("wlan0", "172.20.131.9", 12)}, 22,
       span(ip(172, 20, 128, 1), ip(172, 20, 131, 254)),
       {"--discover: 172.20.128.0/22 on wlan0 (around 172.20.131.9 of 172.16.0.0/12; --max allows more)"}},
      {"--max 20 allows a /20 whole",
       {on("eth0", "172.16.5.9", 20)}, 20,
       span(ip(172, 16, 0, 1), ip(172, 16, 15, 254)),
       {"--discover: 172.16.0.0/20 on eth0"}},
      {"--max 24 narrows a /22",
       {on("eth0", "10.1.2.3", 22)}, 24,
       span(ip(10, 1, 2, 1), ip(10, 1, 2, 254)),
       {"--discover: 10.1.2.0/24 on eth0 (around 10.1.2.3 of 10.1.0.0/22; --max allows more)"}},
      {"--max 16 on a /8",
       {on("eth0", "10.9.8.7", 8)}, 16,
       span(ip(10, 9, 0, 1), ip(10, 9, 255, 254)),
       {"--discover: 10.9.0.0/16 on eth0 (around 10.9.8.7 of 10.0.0.0/8; --max allows more)"}},
      {"a point-to-point /31 and a /32",
       {on("tun0", "10.8.0.4", 31), on("tun1", "10.9.0.1", 32)}, 22,
       {"10.8.0.4", "10.8.0.5", "10.9.0.1"},
       {"--discover: 10.8.0.4/31 on tun0", "--discover: 10.9.0.1/32 on tun1"}},
      {"loopback, public and link-local left out",
       {on("lo", "127.0.0.1", 8), on("eth0", "203.0.113.5", 24), on("eth1", "169.254.3.3", 16),
        on("eth2", "100.64.0.9", 24), on("eth3", "192.168.7.1", 30)},
       22, {"192.168.7.1", "192.168.7.2"},
       {"--discover: 192.168.7.0/30 on eth3"}},
      {"two interfaces, in ascending order, overlaps once",
       {on("wlan0", "192.168.0.10", 30), on("eth0", "10.0.0.2", 30), on("eth1", "10.0.0.1", 29)}, 22,
       joined({span(ip(10, 0, 0, 1), ip(10, 0, 0, 6)), span(ip(192, 168, 0, 9), ip(192, 168, 0, 10))}),
       {"--discover: 192.168.0.8/30 on wlan0", "--discover: 10.0.0.0/30 on eth0", "--discover: 10.0.0.0/29 on eth1"}},
      {"no private network", {on("lo", "127.0.0.1", 8)}, 22, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Discovery got = discoverAddresses(c.interfaces, c.maxPrefix);
    // Whole vectors are compared, so a wrong order, a duplicate or an extra address fails too.
    EXPECT_EQ(got.addresses, c.addresses);
    EXPECT_EQ(got.notes, c.notes);
  }
}

}  // namespace
}  // namespace getid::cli
