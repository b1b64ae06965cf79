#include "discovery.h"

#include <algorithm>
#include <cstdint>

#include "address_range.h"

namespace getid::cli {
namespace {

std::uint32_t ipv4Number(const IpAddress& a) {
  return std::uint32_t{a.bytes[12]} << 24 | std::uint32_t{a.bytes[13]} << 16 | std::uint32_t{a.bytes[14]} << 8 |
         a.bytes[15];
}

IpAddress mapped(std::uint32_t number) {
  IpAddress out;
  out.bytes[10] = out.bytes[11] = 0xff;
  for (int i = 0; i < 4; ++i) out.bytes[12 + i] = static_cast<std::uint8_t>(number >> (24 - 8 * i));
  return out;
}

std::string cidr(std::uint32_t number, int prefix) { return formatAddress(mapped(number), true) + "/" + std::to_string(prefix); }

std::uint32_t networkOf(std::uint32_t number, int prefix) {
  return prefix == 0 ? 0 : number & ~std::uint32_t{0} << (32 - prefix);
}

}  // namespace

Discovery discoverAddresses(std::span<const InterfaceAddress> interfaces, int maxPrefix) {
  Discovery out;
  std::vector<std::uint32_t> numbers;
  for (const InterfaceAddress& entry : interfaces) {
    const std::uint32_t own = ipv4Number(entry.address);
    if (own >> 24 == 127 || !isPrivateAddress(entry.address)) continue;
    const int networkPrefix = std::clamp(entry.prefixLength, 0, 32);
    const int prefix = std::max(networkPrefix, maxPrefix);
    const std::string block = cidr(networkOf(own, prefix), prefix);
    // Narrowed to the bound, a private address's block is private as a whole.
    auto expansion = expandRange(block);
    if (!expansion) continue;
    for (const std::string& text : expansion->addresses) numbers.push_back(ipv4Number(*parseIpAddress(text)));
    std::string note = "--discover: " + block + " on " + entry.name;
    if (prefix != networkPrefix)
      note += " (around " + formatAddress(entry.address, true) + " of " + cidr(networkOf(own, networkPrefix), networkPrefix) +
              "; --max allows more)";
    out.notes.push_back(std::move(note));
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  out.addresses.reserve(numbers.size());
  for (const std::uint32_t number : numbers) out.addresses.push_back(formatAddress(mapped(number), true));
  return out;
}

}  // namespace getid::cli
