// Windows: GetAdaptersAddresses gives each adapter's unicast addresses with their on-link prefix.
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which it builds on.
#include <iphlpapi.h>

#include <cstring>
#include <vector>

#include "interfaces.h"
#include "wide_text_windows.h"

namespace getid::cli {

std::expected<std::vector<InterfaceAddress>, Error> interfaceAddresses() {
  constexpr ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  // The list can grow between the call that sizes it and the one that fills it: try again then.
  std::vector<unsigned char> buffer(16 * 1024);
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    ULONG size = static_cast<ULONG>(buffer.size());
    result = ::GetAdaptersAddresses(AF_INET, flags, nullptr,
                                    reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    if (result == ERROR_BUFFER_OVERFLOW) buffer.resize(size);
  }
  if (result == ERROR_NO_DATA) return std::vector<InterfaceAddress>{};
  if (result != NO_ERROR)
    return std::unexpected(Error{"listing the network interfaces failed: error " + std::to_string(result)});

  std::vector<InterfaceAddress> out;
  for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
       adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp) continue;
    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast;
         unicast = unicast->Next) {
      const sockaddr* address = unicast->Address.lpSockaddr;
      if (!address || address->sa_family != AF_INET) continue;
      InterfaceAddress entry{toUtf8(adapter->FriendlyName), {}, static_cast<int>(unicast->OnLinkPrefixLength)};
      entry.address.bytes[10] = entry.address.bytes[11] = 0xff;
      std::memcpy(&entry.address.bytes[12], &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
      out.push_back(std::move(entry));
    }
  }
  return out;
}

}  // namespace getid::cli
