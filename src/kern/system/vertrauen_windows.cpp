// Trust on Windows: Schannel checks against the Windows certificate store.
// SSL_CERT_FILE, when set, names a bundle that is then the only trusted roots
// (curl's CA option), which pins a test's own CA; Schannel alone would also
// take a certificate issued for another host in some setups.
#include <cstdlib>
#include <string>

#include "kern/grundlagen/utf16_windows.hpp"
#include "kern/system/vertrauen.hpp"

namespace kelvora::kern {

void setzeVertrauen(CURL* e) {
  const wchar_t* datei = _wgetenv(L"SSL_CERT_FILE");
  if (datei == nullptr || *datei == L'\0') return;
  // curl copies the text.
  const std::string pfad = schmal(datei);
  curl_easy_setopt(e, CURLOPT_CAINFO, pfad.c_str());
}

}  // namespace kelvora::kern
