// Windows: OpenSSL has no access of its own to the system's certificate store, so the trusted
// roots are copied from the "ROOT" store into the context's store once, when it is made.
// Asio's SSL header first: it brings OpenSSL and Winsock in the order they need.
#include <boost/asio/ssl/context.hpp>
// After OpenSSL: wincrypt.h defines names such as X509_NAME that OpenSSL's headers use.
#include <wincrypt.h>

#include "tls_trust.h"

namespace getid::device {

void initTls() { OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_NO_LOAD_CONFIG, nullptr); }

void trustSystemCertificates(boost::asio::ssl::context& context) {
  HCERTSTORE store = ::CertOpenSystemStoreW(0, L"ROOT");
  if (!store) return;  // then nothing is trusted and every https peer fails verification
  X509_STORE* trusted = SSL_CTX_get_cert_store(context.native_handle());
  for (PCCERT_CONTEXT cert = ::CertEnumCertificatesInStore(store, nullptr); cert;
       cert = ::CertEnumCertificatesInStore(store, cert)) {
    const unsigned char* der = cert->pbCertEncoded;
    if (X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(cert->cbCertEncoded))) {
      X509_STORE_add_cert(trusted, x509);  // a duplicate is refused harmlessly
      X509_free(x509);
    }
  }
  ::CertCloseStore(store, 0);
}

}  // namespace getid::device
