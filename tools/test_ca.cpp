/*
 * Builds a two-level certificate chain in memory and writes it out as PEM files. A self-signed CA
 * comes first, because the device certificate takes its issuer name, key identifier and signature
 * from it. Both certificates start from the same bare template, gain their extensions, and are
 * signed last, since the signature covers everything set before it. The CA's private key is not
 * written to disk, so nothing more can be signed with it after the call.
 */
#include "test_ca.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace getid::tools {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test CA: ") + what);
}

Key newKey() {
  Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  require(key != nullptr, "cannot make a key");
  return key;
}

// The subject's public key must already be set, because "hash" is computed from it. Likewise
// "keyid" copies the issuer's subject key identifier, so the CA needs that extension first.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  require(extension != nullptr, "bad extension");
  X509_add_ext(cert, extension, -1);
  // X509_add_ext stores a copy, so this one is still ours to free.
  X509_EXTENSION_free(extension);
}

Certificate newCertificate(EVP_PKEY* key, const char* commonName, long serial) {
  Certificate cert(X509_new(), &X509_free);
  require(cert != nullptr, "cannot make a certificate");
  // Version numbers count from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starting an hour in the past tolerates small clock differences between the two ends.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3650L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  return cert;
}

void writePem(const std::filesystem::path& path, X509* first, X509* second, EVP_PKEY* key) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  require(file != nullptr, "cannot write a file");
  bool ok = true;
  if (first) ok = ok && PEM_write_X509(file, first);
  if (second) ok = ok && PEM_write_X509(file, second);
  if (key) ok = ok && PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
  // fclose stands before `ok` so that it runs even after a failed write; it also reports errors
  // from flushing buffered data.
  ok = std::fclose(file) == 0 && ok;
  require(ok, "cannot write a file");
}

}  // namespace

TlsFiles makeTestCa(const std::filesystem::path& dir, const std::vector<std::string>& ips) {
  std::filesystem::create_directories(dir);
  // Shared across calls so serials under the same CA name differ: the first call uses 1 and 2, the
  // next 3 and 4.
  static long serial = 1;

  const Key caKey = newKey();
  const Certificate ca = newCertificate(caKey.get(), "getid test CA", serial++);
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  require(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "cannot sign the CA");

  std::string names;
  for (const auto& ip : ips) names += (names.empty() ? "IP:" : ",IP:") + ip;
  const Key serverKey = newKey();
  const Certificate server = newCertificate(serverKey.get(), "getid test device", serial++);
  X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
  addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
  if (!names.empty()) addExtension(server.get(), ca.get(), NID_subject_alt_name, names);
  require(X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0, "cannot sign the device");

  writePem(dir / "ca.pem", ca.get(), nullptr, nullptr);
  // Leaf before issuer is the order TLS servers load a chain in.
  writePem(dir / "server.pem", server.get(), ca.get(), nullptr);
  writePem(dir / "server.key", nullptr, nullptr, serverKey.get());
  return {(dir / "server.pem").string(), (dir / "server.key").string()};
}

}  // namespace getid::tools
