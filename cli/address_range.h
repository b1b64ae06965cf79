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

// An argument holding a '/' or a ',', or a '-' after its first character, is a range expression;
// anything else is an address.
bool isRangeArgument(std::string_view argument);

struct RangeExpansion {
  std::vector<std::string> addresses;
  std::vector<std::string> notes;  // how an argument was read when it was not as typed
};

// "a.b.c.d/len" or "ipv6/len" (white space around it is trimmed like an address). IPv4 gives its
// host addresses: without the network and broadcast addresses, except /31 (both) and /32 (the
// one). IPv6 gives every address of the prefix. An address with host bits set stands for its
// network, with a note saying so. The whole range must be private and may hold at most
// kMaxRangeAddresses addresses; the error says which rule failed.
std::expected<RangeExpansion, Error> expandRange(std::string_view argument);

// A comma list of CIDR ranges, dash ranges and addresses, each private, together at most
// kMaxRangeAddresses addresses. A dash range runs from its first to its last address, both
// included: "10.0.0.5-10.0.0.40" or "10.0.0.5-40" (the last byte), "fd00::5-fd00::40" or
// "fd00::5-40" (the last group, hex); an IPv6 one stays within one /64.
std::expected<RangeExpansion, Error> expandRangeExpression(std::string_view argument);

// Dotted decimal for IPv4 (mapped form), RFC 5952 text (lower case, longest zero run as "::")
// for IPv6, with IPv4-mapped IPv6 addresses written as "::ffff:a.b.c.d" when `ipv4Text` is false.
std::string formatAddress(const IpAddress& address, bool ipv4Text);

}  // namespace getid::cli
