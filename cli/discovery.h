#pragma once
// --discover: the addresses of the private IPv4 networks this machine's interfaces are on.
#include <span>
#include <string>
#include <vector>

#include "interfaces.h"

namespace getid::cli {

// A network larger than this is narrowed to the block of this size around the interface's
// address, so one word never starts a sweep of a whole /8; --max PREFIXLEN sets another bound.
inline constexpr int kDefaultDiscoveryPrefix = 22;
// The widest --max: a /16 is as many addresses as one range may hold.
inline constexpr int kWidestDiscoveryPrefix = 16;

struct Discovery {
  std::vector<std::string> addresses;  // ascending, each once
  std::vector<std::string> notes;      // one per network looked up, for standard error
};

// For each private interface address outside 127/8: its network, or the /maxPrefix block around
// it when the network is larger, expanded like a typed CIDR range of that size (without its
// first and last address from /30 down). Other addresses are left out; so are overlaps.
Discovery discoverAddresses(std::span<const InterfaceAddress> interfaces, int maxPrefix);

}  // namespace getid::cli
