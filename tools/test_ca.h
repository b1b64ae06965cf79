#pragma once
// A throw-away certificate authority and a device certificate signed by it, for tests that talk
// TLS to the fake device. Made with OpenSSL itself, so it needs no shell and no openssl program
// (the Windows suites run under wine, which has neither).
#include <filesystem>
#include <string>
#include <vector>

#include "fake_device.h"

namespace getid::tools {

// Writes dir/ca.pem (the CA to trust), dir/server.pem (device certificate, then the CA) and
// dir/server.key. The device certificate names each of `ips` as a subject alternative name,
// which is what a client checks for a URL with an IP host. Throws std::runtime_error on failure.
TlsFiles makeTestCa(const std::filesystem::path& dir, const std::vector<std::string>& ips);

}  // namespace getid::tools
