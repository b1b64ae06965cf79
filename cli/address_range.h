#pragma once
// CIDR ranges on the command line, expanded to the addresses that get looked up.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "address.h"
#include "error.h"

namespace getid::cli {

inline constexpr std::size_t kMaxRangeAddresses = 65536;

// An argument holding a '/' is a range; anything else is an address.
bool isRangeArgument(std::string_view argument);

// "a.b.c.d/len" or "ipv6/len" (white space around it is trimmed like an address). IPv4 gives its
// host addresses: without the network and broadcast addresses, except /31 (both) and /32 (the
// one). IPv6 gives every address of the prefix. The whole range must be private, the address
// must carry no host bits, and it may hold at most kMaxRangeAddresses addresses; the error says
// which rule failed.
std::expected<std::vector<std::string>, Error> expandRange(std::string_view argument);

// Dotted decimal for IPv4 (mapped form), RFC 5952 text (lower case, longest zero run as "::")
// for IPv6, with IPv4-mapped IPv6 addresses written as "::ffff:a.b.c.d" when `ipv4Text` is false.
std::string formatAddress(const IpAddress& address, bool ipv4Text);

}  // namespace getid::cli
