/*
 * The web-resource objects a host sees for a page-file request. Anfrage reports its address and
 * always the method GET. AnfrageEreignis holds that request and whatever response the host sets.
 * Antwort holds the body stream, status, reason and an Antwortkopf, which keeps its headers as one
 * CR LF block searched line by line. beschreibung turns the final response into protocol fields
 * and writes the body to a numbered file.
 */
#include "ressourcen.hpp"

#include <cwctype>

#include "protokoll.hpp"

namespace kelvora::attrappe {
namespace {

// Compares two names case-insensitively, character by character, after checking that their lengths
// match.
bool gleichOhneGross(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Rewinds the stream before reading, so a stream the host has already read still yields the whole
// body. It then reads 4096-byte chunks until a read fails or returns zero bytes.
std::string liesAlles(IStream* strom) {
  std::string bytes;
  if (strom == nullptr) return bytes;
  LARGE_INTEGER null{};
  strom->Seek(null, STREAM_SEEK_SET, nullptr);
  char puffer[4096];
  ULONG gelesen = 0;
  while (SUCCEEDED(strom->Read(puffer, sizeof puffer, &gelesen)) && gelesen > 0)
    bytes.append(puffer, gelesen);
  return bytes;
}

}  // namespace

// For each line, the text before the first colon is compared with name case-insensitively, and
// leading spaces are stripped from the value. In block "Content-Type: text/html\r\nX: 1", the name
// "content-type" finds "text/html". The first matching line wins.
bool Antwortkopf::finde(LPCWSTR name, std::wstring* wert) const {
  if (name == nullptr) return false;
  size_t anfang = 0;
  // The <= lets the last line, which has no trailing CR LF, be checked. Stepping past the end with
  // ende + 2 then stops the loop.
  while (anfang <= block_.size()) {
    size_t ende = block_.find(L"\r\n", anfang);
    if (ende == std::wstring::npos) ende = block_.size();
    const std::wstring_view zeile(block_.data() + anfang, ende - anfang);
    const size_t doppelpunkt = zeile.find(L':');
    if (doppelpunkt != std::wstring_view::npos && gleichOhneGross(zeile.substr(0, doppelpunkt), name)) {
      std::wstring_view rest = zeile.substr(doppelpunkt + 1);
      while (!rest.empty() && rest.front() == L' ') rest.remove_prefix(1);
      if (wert) *wert = rest;
      return true;
    }
    anfang = ende + 2;
  }
  return false;
}

HRESULT Antwortkopf::AppendHeader(LPCWSTR name, LPCWSTR wert) {
  if (name == nullptr || wert == nullptr) return E_INVALIDARG;
  // No separator is added before the first header, so the block never starts with CR LF. A
  // repeated name is appended again, and finde returns its first value.
  block_ += (block_.empty() ? L"" : L"\r\n") + std::wstring(name) + L": " + wert;
  return S_OK;
}

HRESULT Antwortkopf::Contains(LPCWSTR name, BOOL* da) {
  if (da == nullptr) return E_POINTER;
  *da = finde(name, nullptr);
  return S_OK;
}

HRESULT Antwortkopf::GetHeader(LPCWSTR name, LPWSTR* wert) {
  if (wert == nullptr) return E_POINTER;
  std::wstring gefunden;
  // A missing header gives ERROR_NOT_FOUND, and *wert is left untouched.
  if (!finde(name, &gefunden)) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  *wert = fuerAufrufer(gefunden);
  return S_OK;
}

// A null reason or header block becomes empty. inhalt_ takes its own reference to the stream, and
// the new Antwortkopf's first reference goes to kopf_.
Antwort::Antwort(IStream* inhalt, int status, LPCWSTR grund, LPCWSTR kopf)
    : inhalt_(inhalt),
      status_(status),
      grund_(grund ? grund : L""),
      kopf_(uebernimm(new Antwortkopf(kopf ? kopf : L""))) {}

HRESULT Antwort::get_Content(IStream** inhalt) {
  if (inhalt == nullptr) return E_POINTER;
  *inhalt = inhalt_.weitergeben();
  return S_OK;
}

HRESULT Antwort::put_Content(IStream* inhalt) {
  // Replacing the stream releases the old one. A null stream clears the body.
  inhalt_ = Halter<IStream>(inhalt);
  return S_OK;
}

HRESULT Antwort::get_Headers(ICoreWebView2HttpResponseHeaders** kopf) {
  if (kopf == nullptr) return E_POINTER;
  *kopf = kopf_.weitergeben();
  return S_OK;
}

HRESULT Antwort::get_StatusCode(int* status) {
  if (status == nullptr) return E_POINTER;
  *status = status_;
  return S_OK;
}

HRESULT Antwort::put_StatusCode(int status) {
  status_ = status;
  return S_OK;
}

HRESULT Antwort::get_ReasonPhrase(LPWSTR* grund) {
  if (grund == nullptr) return E_POINTER;
  *grund = fuerAufrufer(grund_);
  return S_OK;
}

HRESULT Antwort::put_ReasonPhrase(LPCWSTR grund) {
  grund_ = grund ? grund : L"";
  return S_OK;
}

nlohmann::json Antwort::beschreibung() const {
  nlohmann::json felder = {{"status", status_}, {"grund", schmal(grund_)}, {"kopf", schmal(kopf_->block())}};
  // The body goes to a file of its own, byte for byte.
  static int nummer = 0;
  const std::string name = "antwort-" + std::to_string(++nummer) + ".bin";
  const std::string bytes = liesAlles(inhalt_.get());
  // If the file cannot be created, "inhalt" is left out of the fields.
  HANDLE datei = CreateFileW((steuerordner() + L"\\" + breit(name)).c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (datei != INVALID_HANDLE_VALUE) {
    DWORD geschrieben = 0;
    WriteFile(datei, bytes.data(), static_cast<DWORD>(bytes.size()), &geschrieben, nullptr);
    CloseHandle(datei);
    felder["inhalt"] = name;
  }
  return felder;
}

HRESULT Anfrage::get_Uri(LPWSTR* adresse) {
  if (adresse == nullptr) return E_POINTER;
  *adresse = fuerAufrufer(adresse_);
  return S_OK;
}

HRESULT Anfrage::get_Method(LPWSTR* methode) {
  // Every request reports GET.
  if (methode == nullptr) return E_POINTER;
  *methode = fuerAufrufer(L"GET");
  return S_OK;
}

HRESULT AnfrageEreignis::get_Request(ICoreWebView2WebResourceRequest** anfrage) {
  if (anfrage == nullptr) return E_POINTER;
  *anfrage = anfrage_.weitergeben();
  return S_OK;
}

HRESULT AnfrageEreignis::get_Response(ICoreWebView2WebResourceResponse** antwort) {
  if (antwort == nullptr) return E_POINTER;
  *antwort = antwort_.weitergeben();
  return S_OK;
}

HRESULT AnfrageEreignis::put_Response(ICoreWebView2WebResourceResponse* antwort) {
  // The holder takes its own reference, and the previous response is released.
  antwort_ = Halter<ICoreWebView2WebResourceResponse>(antwort);
  return S_OK;
}

HRESULT AnfrageEreignis::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* kontext) {
  if (kontext == nullptr) return E_POINTER;
  *kontext = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
  return S_OK;
}

}  // namespace kelvora::attrappe
