#pragma once
// The IPv4 addresses of this machine's own interfaces, per platform, for --discover.
#include <expected>
#include <string>
#include <vector>

#include "address.h"
#include "error.h"

namespace getid::cli {

struct InterfaceAddress {
  std::string name;  // the interface's, for the note on standard error (UTF-8)
  IpAddress address;      // IPv4-mapped
  int prefixLength = 0;   // of the network the interface is on, 0 to 32
};

// Every IPv4 address of the interfaces that are up, loopback included, in the order the system
// lists them. The error says which system call failed.
std::expected<std::vector<InterfaceAddress>, Error> interfaceAddresses();

}  // namespace getid::cli
