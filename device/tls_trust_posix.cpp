// POSIX: OpenSSL's default certificate locations.
#include <boost/asio/ssl/context.hpp>

#include "tls_trust.h"

namespace getid::device {

void initTls() { OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr); }

void trustSystemCertificates(boost::asio::ssl::context& context) {
  boost::system::error_code ignored;
  context.set_default_verify_paths(ignored);
}

}  // namespace getid::device
