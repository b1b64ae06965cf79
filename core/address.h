#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "error.h"

namespace getid {

// Removes every Unicode White_Space character (UTF-8) from both ends; inner white space stays.
std::string_view trimWhiteSpace(std::string_view text);

// A parsed address in 16-byte form; IPv4 texts become IPv4-mapped (::ffff:a.b.c.d).
struct IpAddress {
  std::array<std::uint8_t, 16> bytes{};
};

// Strict dotted-decimal IPv4 or RFC 4291 IPv6 text (no brackets, no zone); nullopt otherwise.
std::optional<IpAddress> parseIpAddress(std::string_view text);

// 10/8, 172.16/12, 192.168/16 for IPv4-mapped addresses; fc00::/7 for the rest.
bool isPrivateAddress(const IpAddress& address);

// Trims, parses and range-checks what the user typed. On success: the trimmed text exactly as
// typed (never normalised). On failure one of "IP address is empty", "Invalid IP address",
// "Not a private IP address".
std::expected<std::string, Error> checkAddress(std::string_view typed);

}  // namespace getid
