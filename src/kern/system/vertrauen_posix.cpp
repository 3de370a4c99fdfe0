// Trust on Linux: the system's bundle of roots, wherever the distribution
// keeps it, plus OpenSSL's default locations, which honour SSL_CERT_FILE and
// SSL_CERT_DIR. libcurl's own default is the build machine's path; a program
// built on Debian that runs elsewhere would otherwise fail every connection
// where that file is missing, instead of trusting what that system trusts.
#include <openssl/ssl.h>
#include <sys/stat.h>

#include <array>

#include "kern/system/vertrauen.hpp"

namespace kelvora::kern {

namespace {

// Debian, Ubuntu and Arch; Fedora and RHEL; openSUSE; Alpine.
constexpr std::array<const char*, 5> Buendel = {
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/ssl/ca-bundle.pem",
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
    "/etc/ssl/cert.pem",
};
constexpr const char* Ordner = "/etc/ssl/certs";

bool ist(const char* pfad, mode_t art) {
  struct stat info {};
  return stat(pfad, &info) == 0 && (info.st_mode & S_IFMT) == art;
}

// The first bundle this system has, or none.
const char* systembuendel() {
  for (const char* pfad : Buendel) {
    if (ist(pfad, S_IFREG)) return pfad;
  }
  return nullptr;
}

CURLcode vertrauenErgaenzen(CURL*, void* sslKontext, void*) {
  if (SSL_CTX_set_default_verify_paths(static_cast<SSL_CTX*>(sslKontext)) != 1)
    return CURLE_SSL_CACERT_BADFILE;
  return CURLE_OK;
}

}  // namespace

void setzeVertrauen(CURL* e) {
  static const char* const datei = systembuendel();
  static const bool mitOrdner = ist(Ordner, S_IFDIR);
  curl_easy_setopt(e, CURLOPT_CAINFO, datei);
  curl_easy_setopt(e, CURLOPT_CAPATH, mitOrdner ? Ordner : nullptr);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, vertrauenErgaenzen);
}

}  // namespace kelvora::kern
