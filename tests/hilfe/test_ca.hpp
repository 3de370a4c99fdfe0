// A certificate authority made at test time with OpenSSL, and server
// certificates for 127.0.0.1 and localhost signed by it. Nothing is written
// to disk except where a test asks for it (the trust bundle).
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace kelvora::test {

struct X509Loeschen {
  void operator()(X509* x) const { X509_free(x); }
};
struct SchluesselLoeschen {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Zertifikat = std::unique_ptr<X509, X509Loeschen>;
using PrivaterSchluessel = std::unique_ptr<EVP_PKEY, SchluesselLoeschen>;

// When a certificate is valid, in seconds from now.
struct Gueltigkeit {
  long Von = -3600;
  long Bis = 24 * 3600;
};

struct Serverzertifikat {
  Zertifikat zertifikat;
  PrivaterSchluessel schluessel;
};

class TestCA {
 public:
  explicit TestCA(const std::string& name = "Kelvora Test-CA");

  // A certificate for 127.0.0.1 and localhost, valid for a day; with
  // `namen` (an OpenSSL subjectAltName text) for those names instead, and
  // with none when it is empty; `subjekt` is the subject's common name.
  Serverzertifikat stelleAus(const std::string& namen = "IP:127.0.0.1,DNS:localhost",
                             const std::string& subjekt = "127.0.0.1", Gueltigkeit gueltig = {}) const;
  std::string pem() const;
  // Writes the CA certificate to `pfad` and points SSL_CERT_FILE at it.
  void vertraue(const std::filesystem::path& pfad) const;

 private:
  PrivaterSchluessel schluessel_;
  Zertifikat zertifikat_;
};

}  // namespace kelvora::test
