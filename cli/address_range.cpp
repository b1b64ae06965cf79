#include "address_range.h"

#include <charconv>
#include <cstdint>
#include <optional>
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

IpAddress withoutHostBits(IpAddress a, int networkBits) {
  for (int bit = networkBits; bit < 128; ++bit) a.bytes[bit / 8] &= static_cast<std::uint8_t>(~(0x80 >> (bit % 8)));
  return a;
}

// The low 64 bits as a number: an IPv4 address, or an IPv6 one's interface identifier.
std::uint64_t low64(const IpAddress& a) {
  std::uint64_t value = 0;
  for (int i = 8; i < 16; ++i) value = value << 8 | a.bytes[i];
  return value;
}

bool sameHigh64(const IpAddress& a, const IpAddress& b) {
  for (int i = 0; i < 8; ++i)
    if (a.bytes[i] != b.bytes[i]) return false;
  return true;
}

// The end of a dash range: a whole address, or the last byte (IPv4, decimal) or group (IPv6, hex)
// of the start replaced.
std::optional<IpAddress> rangeEnd(const IpAddress& start, std::string_view text, bool ipv4) {
  if (auto whole = parseIpAddress(text)) return whole;
  if (text.empty() || text.size() > (ipv4 ? 3u : 4u) || (ipv4 && text.size() > 1 && text.front() == '0'))
    return std::nullopt;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, ipv4 ? 10 : 16);
  if (ec != std::errc{} || end != text.data() + text.size() || value > (ipv4 ? 0xffu : 0xffffu)) return std::nullopt;
  IpAddress last = start;
  if (ipv4) {
    last.bytes[15] = static_cast<std::uint8_t>(value);
  } else {
    last.bytes[14] = static_cast<std::uint8_t>(value >> 8);
    last.bytes[15] = static_cast<std::uint8_t>(value);
  }
  return last;
}

std::expected<RangeExpansion, Error> expandDashRange(std::string_view argument) {
  const std::string_view text = trimWhiteSpace(argument);
  const std::size_t dash = text.find('-');
  const std::string_view startText = text.substr(0, dash);
  const std::string what = "range " + std::string(argument);
  const std::optional<IpAddress> start = parseIpAddress(startText);
  if (!start) return std::unexpected(Error{"invalid " + what});
  const bool ipv4 = startText.find(':') == std::string_view::npos;
  const std::string_view endText = text.substr(dash + 1);
  const std::optional<IpAddress> last = rangeEnd(*start, endText, ipv4);
  if (!last || (endText.find_first_of(".:") != std::string_view::npos &&
                ipv4 != (endText.find(':') == std::string_view::npos)))
    return std::unexpected(Error{"invalid " + what});
  if (!sameHigh64(*start, *last))
    return std::unexpected(Error{what + (ipv4 ? " is not one range" : " leaves its /64")});
  const std::uint64_t first = low64(*start), final = low64(*last);
  if (final < first) return std::unexpected(Error{what + " ends before it starts"});
  if (final - first >= kMaxRangeAddresses)
    return std::unexpected(Error{what + " holds more than 65536 addresses"});
  RangeExpansion out;
  for (std::uint64_t offset = 0; offset <= final - first; ++offset) {
    const IpAddress host = withHostOffset(*start, static_cast<std::size_t>(offset));
    if (!isPrivateAddress(host)) return std::unexpected(Error{what + " is not wholly private"});
    out.addresses.push_back(formatAddress(host, ipv4));
  }
  return out;
}

}  // namespace

bool isRangeArgument(std::string_view argument) {
  return argument.find_first_of("/,") != std::string_view::npos ||
         (argument.size() > 1 && argument.find('-', 1) != std::string_view::npos);
}

std::string formatAddress(const IpAddress& address, bool ipv4Text) {
  return ipv4Text ? dotted(address) : ipv6Text(address);
}

std::expected<RangeExpansion, Error> expandRange(std::string_view argument) {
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
  RangeExpansion out;
  IpAddress network = *address;
  if (hasHostBits(*address, networkBits)) {
    network = withoutHostBits(*address, networkBits);
    out.notes.push_back(std::string(trimWhiteSpace(argument)) + " has host bits set: taken as " +
                        formatAddress(network, ipv4Text) + "/" + std::to_string(*prefix));
  }
  const int hostBits = totalBits - *prefix;
  if (hostBits > 16)  // 2^16 = kMaxRangeAddresses
    return std::unexpected(Error{"range " + std::string(argument) + " holds more than 65536 addresses"});

  const std::size_t size = std::size_t{1} << hostBits;
  std::size_t first = 0, last = size - 1;
  if (ipv4Text && hostBits >= 2) ++first, --last;  // no network and broadcast address
  out.addresses.reserve(last - first + 1);
  for (std::size_t offset = first; offset <= last; ++offset) {
    const IpAddress host = withHostOffset(network, offset);
    if (!isPrivateAddress(host))
      return std::unexpected(Error{"range " + std::string(argument) + " is not wholly private"});
    out.addresses.push_back(formatAddress(host, ipv4Text));
  }
  return out;
}

std::expected<RangeExpansion, Error> expandRangeExpression(std::string_view argument) {
  RangeExpansion out;
  for (std::size_t begin = 0;;) {
    const std::size_t comma = argument.find(',', begin);
    const std::string_view piece = argument.substr(begin, comma == std::string_view::npos ? comma : comma - begin);
    std::expected<RangeExpansion, Error> part = std::unexpected(Error{});
    if (piece.find('/') != std::string_view::npos) {
      part = expandRange(piece);
    } else if (piece.find('-') != std::string_view::npos) {
      part = expandDashRange(piece);
    } else {
      const std::optional<IpAddress> address = parseIpAddress(trimWhiteSpace(piece));
      if (!address) return std::unexpected(Error{"invalid address '" + std::string(piece) + "' in " + std::string(argument)});
      if (!isPrivateAddress(*address))
        return std::unexpected(Error{"address " + std::string(piece) + " in " + std::string(argument) + " is not private"});
      part = RangeExpansion{{std::string(trimWhiteSpace(piece))}, {}};
    }
    if (!part) return std::unexpected(part.error());
    if (out.addresses.size() + part->addresses.size() > kMaxRangeAddresses)
      return std::unexpected(Error{"list " + std::string(argument) + " holds more than 65536 addresses"});
    out.addresses.insert(out.addresses.end(), part->addresses.begin(), part->addresses.end());
    out.notes.insert(out.notes.end(), part->notes.begin(), part->notes.end());
    if (comma == std::string_view::npos) break;
    begin = comma + 1;
  }
  return out;
}

}  // namespace getid::cli
