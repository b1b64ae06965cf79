#pragma once
// Which certificate authorities a TLS client context trusts: the platform's own store.
namespace boost::asio::ssl {
class context;
}

namespace getid::device {

// Starts OpenSSL once per process. The client thread may still use it while exit() runs its
// handlers, so it is never torn down. Windows: no configuration file is read, since the one
// OpenSSL would look for lies in a folder that the build machine named and any user may write.
void initTls();

// Linux and other POSIX systems: OpenSSL's default paths (SSL_CERT_FILE and SSL_CERT_DIR apply).
// Windows: the certificates of the system's "ROOT" store, as the system itself trusts them.
void trustSystemCertificates(boost::asio::ssl::context& context);

}  // namespace getid::device
