#pragma once
// Which certificate authorities a TLS client context trusts: the platform's own store.
namespace boost::asio::ssl {
class context;
}

namespace getid::device {

// Linux and other POSIX systems: OpenSSL's default paths (SSL_CERT_FILE and SSL_CERT_DIR apply).
// Windows: the certificates of the system's "ROOT" store, as the system itself trusts them.
void trustSystemCertificates(boost::asio::ssl::context& context);

}  // namespace getid::device
