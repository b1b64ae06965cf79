// Puts the CA among the current user's trusted roots and takes it out again at the end. The
// user's ROOT store lives in the registry, one key per certificate named by its SHA-1 hash; the
// key is written directly, because wine's store API keeps an added root only in the handle it
// was added through, and Windows would ask the user first. Only a test may do this.
#include "trusted_ca.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace getid::test {

struct TrustedCa::Held {
  std::wstring key;
};

namespace {

std::vector<BYTE> derOf(const std::filesystem::path& caPem) {
  std::ifstream in(caPem, std::ios::binary);
  const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DWORD size = 0;
  if (!::CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                              nullptr, &size, nullptr, nullptr))
    throw std::runtime_error("trusted CA: not a PEM certificate: " + caPem.string());
  std::vector<BYTE> der(size);
  ::CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                         der.data(), &size, nullptr, nullptr);
  return der;
}

}  // namespace

TrustedCa::TrustedCa(const std::filesystem::path& caPem) : held_(std::make_unique<Held>()) {
  const std::vector<BYTE> der = derOf(caPem);
  PCCERT_CONTEXT cert =
      ::CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
  if (!cert) throw std::runtime_error("trusted CA: not a certificate: " + caPem.string());
  BYTE hash[20];
  DWORD hashSize = sizeof hash;
  DWORD blobSize = 0;
  bool ok = ::CertGetCertificateContextProperty(cert, CERT_SHA1_HASH_PROP_ID, hash, &hashSize) &&
            ::CertSerializeCertificateStoreElement(cert, 0, nullptr, &blobSize);
  std::vector<BYTE> blob(blobSize);
  ok = ok && ::CertSerializeCertificateStoreElement(cert, 0, blob.data(), &blobSize);
  ::CertFreeCertificateContext(cert);
  if (!ok) throw std::runtime_error("trusted CA: cannot serialise it");

  held_->key = L"Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\";
  for (BYTE b : hash) {
    wchar_t hex[3];
    std::swprintf(hex, 3, L"%02X", b);
    held_->key += hex;
  }
  HKEY key;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, held_->key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
    throw std::runtime_error("trusted CA: cannot open the user's ROOT store");
  const LONG written = ::RegSetValueExW(key, L"Blob", 0, REG_BINARY, blob.data(), blobSize);
  ::RegCloseKey(key);
  if (written != ERROR_SUCCESS) throw std::runtime_error("trusted CA: cannot write it");
}

TrustedCa::~TrustedCa() { ::RegDeleteTreeW(HKEY_CURRENT_USER, held_->key.c_str()); }

}  // namespace getid::test
