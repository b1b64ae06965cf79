// POSIX: getifaddrs lists every address of every interface, with its netmask.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "interfaces.h"

namespace getid::cli {
namespace {

IpAddress mappedIpv4(const sockaddr* address) {
  IpAddress out;
  out.bytes[10] = out.bytes[11] = 0xff;
  std::memcpy(&out.bytes[12], &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
  return out;
}

}  // namespace

std::expected<std::vector<InterfaceAddress>, Error> interfaceAddresses() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0)
    return std::unexpected(Error{std::string("listing the network interfaces failed: ") + std::strerror(errno)});
  std::vector<InterfaceAddress> out;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP)) continue;
    int prefix = 32;
    if (entry->ifa_netmask) {
      const auto mask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
      prefix = std::countl_one(mask);
    }
    out.push_back({entry->ifa_name, mappedIpv4(entry->ifa_addr), prefix});
  }
  ::freeifaddrs(list);
  return out;
}

}  // namespace getid::cli
