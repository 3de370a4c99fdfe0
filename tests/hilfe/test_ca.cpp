/*
 * Builds a throwaway certificate authority and server certificates for TLS tests with OpenSSL.
 * neuerSchluessel chooses the key type, neuesZertifikat fills in the fields common to both kinds
 * of certificate, and erweitere adds one X.509v3 extension with a context that names the issuer.
 * The constructor self-signs the CA; stelleAus signs leaf certificates with the CA's key. Every
 * OpenSSL failure that sicher checks becomes a runtime_error.
 */
#include "hilfe/test_ca.hpp"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "hilfe/programmlauf.hpp"

namespace kelvora::test {

namespace {

void sicher(bool gut, const char* was) {
  if (!gut) throw std::runtime_error(std::string("test CA: ") + was);
}

PrivaterSchluessel neuerSchluessel() {
  // Wine's certificate chain check cannot verify ECDSA signatures (Windows
  // can): runs against the Windows build under Wine get RSA keys instead.
  PrivaterSchluessel k(windowsPatcher() ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256"));
  sicher(k != nullptr, "key generation");
  return k;
}

void erweitere(X509* zert, X509* aussteller, int nid, const char* wert) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, aussteller, zert, nullptr, nullptr, 0);
  // The context's issuer is what lets values such as "keyid" be resolved from the issuing
  // certificate.
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, wert);
  sicher(ext != nullptr, "extension");
  X509_add_ext(zert, ext, -1);
  X509_EXTENSION_free(ext);
}

Zertifikat neuesZertifikat(const std::string& name, EVP_PKEY* oeffentlich, Gueltigkeit gueltig = {}) {
  Zertifikat z(X509_new());
  sicher(z != nullptr, "certificate");
  // The version field is zero-based, so 2 marks an X.509 v3 certificate, which the extensions
  // added later require.
  X509_set_version(z.get(), 2);
  unsigned char seriennummer[16];
  sicher(RAND_bytes(seriennummer, sizeof seriennummer) == 1, "serial");
  // An ASN.1 INTEGER is signed, so clearing the top bit of the first byte keeps the random 128-bit
  // serial positive.
  seriennummer[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(seriennummer, sizeof seriennummer, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(z.get()));
  BN_free(bn);
  // Both bounds are offsets in seconds from now; with the defaults, the certificate is valid from
  // an hour ago until 24 hours from now.
  X509_gmtime_adj(X509_getm_notBefore(z.get()), gueltig.Von);
  X509_gmtime_adj(X509_getm_notAfter(z.get()), gueltig.Bis);
  X509_NAME* subjekt = X509_get_subject_name(z.get());
  X509_NAME_add_entry_by_txt(subjekt, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
  X509_set_pubkey(z.get(), oeffentlich);
  return z;
}

}  // namespace

TestCA::TestCA(const std::string& name) : schluessel_(neuerSchluessel()) {
  zertifikat_ = neuesZertifikat(name, schluessel_.get());
  // Using its own subject as issuer makes the CA self-issued; this must happen before X509_sign,
  // which covers the issuer field.
  X509_set_issuer_name(zertifikat_.get(), X509_get_subject_name(zertifikat_.get()));
  erweitere(zertifikat_.get(), zertifikat_.get(), NID_basic_constraints, "critical,CA:TRUE");
  erweitere(zertifikat_.get(), zertifikat_.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // The leaf certificates' authority key identifier is copied from this subject key identifier, so
  // the CA must carry it before stelleAus runs.
  erweitere(zertifikat_.get(), zertifikat_.get(), NID_subject_key_identifier, "hash");
  sicher(X509_sign(zertifikat_.get(), schluessel_.get(), EVP_sha256()) > 0, "signing the CA");
}

Serverzertifikat TestCA::stelleAus(const std::string& namen, const std::string& subjekt,
                                   Gueltigkeit gueltig) const {
  Serverzertifikat s{nullptr, neuerSchluessel()};
  s.zertifikat = neuesZertifikat(subjekt, s.schluessel.get(), gueltig);
  X509_set_issuer_name(s.zertifikat.get(), X509_get_subject_name(zertifikat_.get()));
  erweitere(s.zertifikat.get(), zertifikat_.get(), NID_basic_constraints, "critical,CA:FALSE");
  erweitere(s.zertifikat.get(), zertifikat_.get(), NID_key_usage, "critical,digitalSignature");
  erweitere(s.zertifikat.get(), zertifikat_.get(), NID_ext_key_usage, "serverAuth");
  // With an empty namen the certificate has no subjectAltName, and only the common name subjekt
  // names the server.
  if (!namen.empty()) erweitere(s.zertifikat.get(), zertifikat_.get(), NID_subject_alt_name, namen.c_str());
  // The context's issuer is the CA, so "keyid" takes the CA's subject key identifier set in the
  // constructor.
  erweitere(s.zertifikat.get(), zertifikat_.get(), NID_authority_key_identifier, "keyid");
  sicher(X509_sign(s.zertifikat.get(), schluessel_.get(), EVP_sha256()) > 0, "signing a server certificate");
  return s;
}

std::string TestCA::pem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, zertifikat_.get());
  char* daten = nullptr;
  // The returned pointer refers to the BIO's own buffer, so the text is copied into the string
  // before BIO_free releases it.
  const long laenge = BIO_get_mem_data(bio, &daten);
  std::string text(daten, static_cast<std::size_t>(laenge));
  BIO_free(bio);
  return text;
}

void TestCA::vertraue(const std::filesystem::path& pfad) const {
  // The temporary ofstream is destroyed, and so flushed and closed, at the end of this statement,
  // before SSL_CERT_FILE names the file; setenv overwrites any earlier value.
  std::ofstream(pfad, std::ios::binary) << pem();
  ::setenv("SSL_CERT_FILE", pfad.c_str(), 1);
}

}  // namespace kelvora::test
