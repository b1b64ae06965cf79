#include "trusted_ca.h"

#include <optional>
#include <string>

#include "test_support.h"

namespace getid::test {

struct TrustedCa::Held {
  explicit Held(const std::filesystem::path& caPem) : certFile("SSL_CERT_FILE", caPem.string()) {}
  ScopedEnv certFile;
};

TrustedCa::TrustedCa(const std::filesystem::path& caPem) : held_(std::make_unique<Held>(caPem)) {}

TrustedCa::~TrustedCa() = default;

}  // namespace getid::test
