#include "address_range.h"

#include <charconv>
#include <cstdio>

namespace getid::cli {
namespace {

bool isIpv4Mapped(const IpAddress& a) {
  for (int i = 0; i < 10; ++i)
    if (a.bytes[i] != 0) return false;
  return a.bytes[10] == 0xff && a.bytes[11] == 0xff;
}

std::string dotted(const IpAddress& a) {
  return std::to_string(a.bytes[12]) + "." + std::to_string(a.bytes[13]) + "." +
         std::to_string(a.bytes[14]) + "." + std::to_string(a.bytes[15]);
}

std::string ipv6Text(const IpAddress& a) {
  if (isIpv4Mapped(a)) return "::ffff:" + dotted(a);
  unsigned groups[8];
  for (int i = 0; i < 8; ++i) groups[i] = a.bytes[2 * i] << 8 | a.bytes[2 * i + 1];
  // RFC 5952 4.2: the longest run of two or more zero groups, the first one on a tie.
  int bestStart = -1, bestLength = 1;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groups[j] == 0) ++j;
    if (j - i > bestLength) bestStart = i, bestLength = j - i;
    i = j;
  }
  std::string out;
  char buffer[8];
  for (int i = 0; i < 8; ++i) {
    if (i == bestStart) {
      out += "::";
      i += bestLength - 1;
      continue;
    }
    if (!out.empty() && out.back() != ':') out += ':';
    std::snprintf(buffer, sizeof buffer, "%x", groups[i]);
    out += buffer;
  }
  return out;
}

std::optional<int> parsePrefixLength(std::string_view text, int maximum) {
  if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value > maximum) return std::nullopt;
  return value;
}

// The address `offset` places after `base`; callers keep the offset inside the host part.
IpAddress withHostOffset(IpAddress base, std::size_t offset) {
  for (int i = 15; i >= 0 && offset != 0; --i) {
    const std::size_t sum = base.bytes[i] + (offset & 0xff);
    base.bytes[i] = static_cast<std::uint8_t>(sum);
    offset = (offset >> 8) + (sum >> 8);
  }
  return base;
}

bool hasHostBits(const IpAddress& a, int networkBits) {
  for (int bit = networkBits; bit < 128; ++bit)
    if (a.bytes[bit / 8] & (0x80 >> (bit % 8))) return true;
  return false;
}

}  // namespace

bool isRangeArgument(std::string_view argument) { return argument.find('/') != std::string_view::npos; }

std::string formatAddress(const IpAddress& address, bool ipv4Text) {
  return ipv4Text ? dotted(address) : ipv6Text(address);
}

std::expected<std::vector<std::string>, Error> expandRange(std::string_view argument) {
  const std::string_view text = trimWhiteSpace(argument);
  const std::size_t slash = text.find('/');
  const std::string_view addressText = text.substr(0, slash);
  const std::optional<IpAddress> address = parseIpAddress(addressText);
  if (!address || slash == std::string_view::npos)
    return std::unexpected(Error{"invalid range " + std::string(argument)});
  const bool ipv4Text = addressText.find(':') == std::string_view::npos;
  const int totalBits = ipv4Text ? 32 : 128;
  const std::optional<int> prefix = parsePrefixLength(text.substr(slash + 1), totalBits);
  if (!prefix) return std::unexpected(Error{"invalid range " + std::string(argument)});

  const int networkBits = (ipv4Text ? 96 : 0) + *prefix;
  if (hasHostBits(*address, networkBits))
    return std::unexpected(Error{"range " + std::string(argument) + " has host bits set"});
  const int hostBits = totalBits - *prefix;
  if (hostBits > 16)  // 2^16 = kMaxRangeAddresses
    return std::unexpected(Error{"range " + std::string(argument) + " holds more than 65536 addresses"});

  const std::size_t size = std::size_t{1} << hostBits;
  std::size_t first = 0, last = size - 1;
  if (ipv4Text && hostBits >= 2) ++first, --last;  // no network and broadcast address
  std::vector<std::string> addresses;
  addresses.reserve(last - first + 1);
  for (std::size_t offset = first; offset <= last; ++offset) {
    const IpAddress host = withHostOffset(*address, offset);
    if (!isPrivateAddress(host))
      return std::unexpected(Error{"range " + std::string(argument) + " is not wholly private"});
    addresses.push_back(formatAddress(host, ipv4Text));
  }
  return addresses;
}

}  // namespace getid::cli
