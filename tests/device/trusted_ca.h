#pragma once
// For its scope, the client trusts a test CA the way the platform's users' trust is set: on
// Linux through SSL_CERT_FILE, which OpenSSL reads once per process; on Windows as a root of the
// user's "ROOT" store, which the client copies from once, on its first https use. Either way a
// trust has to be in place before the process's first https lookup.
#include <filesystem>
#include <memory>

namespace getid::test {

class TrustedCa {
 public:
  explicit TrustedCa(const std::filesystem::path& caPem);
  ~TrustedCa();
  TrustedCa(const TrustedCa&) = delete;
  TrustedCa& operator=(const TrustedCa&) = delete;

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

}  // namespace getid::test
