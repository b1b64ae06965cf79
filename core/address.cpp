#include "address.h"

#include <vector>

#include "ascii.h"

namespace getid {
namespace {

using Ipv4 = std::array<std::uint8_t, 4>;

// Strict dotted decimal: four fields of 0..255, no leading zeros, nothing else.
std::optional<Ipv4> parseIpv4(std::string_view text) {
  Ipv4 out{};
  for (std::size_t field = 0; field < 4; ++field) {
    if (field > 0) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
    std::size_t digits = 0;
    while (digits < text.size() && isAsciiDigit(text[digits])) ++digits;
    if (digits == 0 || digits > 3) return std::nullopt;
    if (digits > 1 && text.front() == '0') return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) value = value * 10 + (text[i] - '0');
    if (value > 255) return std::nullopt;
    out[field] = static_cast<std::uint8_t>(value);
    text.remove_prefix(digits);
  }
  if (!text.empty()) return std::nullopt;
  return out;
}

// One side of an IPv6 text around "::" (or the whole text): groups joined by single colons,
// each 1-4 hex digits; when `mayEndInIpv4`, the last group may be a dotted IPv4 address worth
// two groups. An empty side holds no groups.
std::optional<std::vector<std::uint16_t>> parseGroups(std::string_view side, bool mayEndInIpv4) {
  std::vector<std::uint16_t> groups;
  if (side.empty()) return groups;
  while (true) {
    const std::size_t colon = side.find(':');
    const std::string_view group = side.substr(0, colon);
    const bool last = colon == std::string_view::npos;
    if (last && mayEndInIpv4 && group.find('.') != std::string_view::npos) {
      const auto v4 = parseIpv4(group);
      if (!v4) return std::nullopt;
      groups.push_back(static_cast<std::uint16_t>((*v4)[0] << 8 | (*v4)[1]));
      groups.push_back(static_cast<std::uint16_t>((*v4)[2] << 8 | (*v4)[3]));
      return groups;
    }
    if (group.empty() || group.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : group) {
      const int h = hexDigitValue(c);
      if (h < 0) return std::nullopt;
      value = value << 4 | static_cast<unsigned>(h);
    }
    groups.push_back(static_cast<std::uint16_t>(value));
    if (last) return groups;
    side.remove_prefix(colon + 1);
  }
}

std::optional<IpAddress> parseIpv6(std::string_view text) {
  if (text.find('%') != std::string_view::npos) return std::nullopt;  // zones are refused
  const std::size_t gap = text.find("::");
  const bool hasGap = gap != std::string_view::npos;
  std::optional<std::vector<std::uint16_t>> head, tail;
  if (hasGap) {
    head = parseGroups(text.substr(0, gap), false);
    tail = parseGroups(text.substr(gap + 2), true);  // a second "::" fails here as an empty group
  } else {
    head = parseGroups(text, true);
    tail.emplace();
  }
  if (!head || !tail) return std::nullopt;
  const std::size_t count = head->size() + tail->size();
  if (hasGap ? count > 7 : count != 8) return std::nullopt;  // "::" stands for at least one group

  IpAddress address;
  auto put = [&](std::size_t index, std::uint16_t group) {
    address.bytes[2 * index] = static_cast<std::uint8_t>(group >> 8);
    address.bytes[2 * index + 1] = static_cast<std::uint8_t>(group & 0xFF);
  };
  for (std::size_t i = 0; i < head->size(); ++i) put(i, (*head)[i]);
  for (std::size_t i = 0; i < tail->size(); ++i) put(8 - tail->size() + i, (*tail)[i]);
  return address;
}

bool isIpv4Mapped(const IpAddress& a) {
  for (std::size_t i = 0; i < 10; ++i)
    if (a.bytes[i] != 0) return false;
  return a.bytes[10] == 0xFF && a.bytes[11] == 0xFF;
}

}  // namespace

std::optional<IpAddress> parseIpAddress(std::string_view text) {
  const std::size_t first = text.find_first_of(".:%");
  if (first == std::string_view::npos) return std::nullopt;
  if (text[first] == '.') {
    const auto v4 = parseIpv4(text);
    if (!v4) return std::nullopt;
    IpAddress address;
    address.bytes[10] = 0xFF;
    address.bytes[11] = 0xFF;
    for (std::size_t i = 0; i < 4; ++i) address.bytes[12 + i] = (*v4)[i];
    return address;
  }
  if (text[first] == ':') return parseIpv6(text);
  return std::nullopt;  // a '%' before any '.' or ':'
}

bool isPrivateAddress(const IpAddress& address) {
  const auto& b = address.bytes;
  if (isIpv4Mapped(address)) {
    return b[12] == 10 || (b[12] == 172 && b[13] >= 16 && b[13] <= 31) ||
           (b[12] == 192 && b[13] == 168);
  }
  return (b[0] & 0xFE) == 0xFC;
}

std::expected<std::string, Error> checkAddress(std::string_view typed) {
  const std::string_view text = trimWhiteSpace(typed);
  if (text.empty()) return std::unexpected(Error{"IP address is empty"});
  const auto address = parseIpAddress(text);
  if (!address) return std::unexpected(Error{"Invalid IP address"});
  if (!isPrivateAddress(*address)) return std::unexpected(Error{"Not a private IP address"});
  return std::string(text);
}

}  // namespace getid
