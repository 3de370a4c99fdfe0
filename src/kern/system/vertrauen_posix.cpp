// Trust on Linux: libcurl's roots plus OpenSSL's default locations, which
// honour SSL_CERT_FILE and SSL_CERT_DIR.
#include <openssl/ssl.h>

#include "kern/system/vertrauen.hpp"

namespace kelvora::kern {

namespace {

CURLcode vertrauenErgaenzen(CURL*, void* sslKontext, void*) {
  if (SSL_CTX_set_default_verify_paths(static_cast<SSL_CTX*>(sslKontext)) != 1)
    return CURLE_SSL_CACERT_BADFILE;
  return CURLE_OK;
}

}  // namespace

void setzeVertrauen(CURL* e) { curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, vertrauenErgaenzen); }

}  // namespace kelvora::kern
