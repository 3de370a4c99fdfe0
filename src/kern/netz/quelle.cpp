#include "kern/netz/quelle.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "kern/grundlagen/format.hpp"

namespace kelvora::kern {

namespace {

// libcurl's judgement of a web address: host syntax, IPv6 literals, port range.
Status curlPrueft(std::string_view roh) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u) return Fehler::neu("out of memory");
  const std::string text(roh);
  const CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return Fehler::neu(curl_url_strerror(rc));
  return ok();
}

// A port alone, as in "https://:443/", names no host.
bool ohneHostname(std::string_view host) {
  // An empty host or one like ":443" counts as no host, while ":abc" does not.
  if (host.empty()) return true;
  return host.front() == ':' &&
         std::all_of(host.begin() + 1, host.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Resultat<Adresse> leseQuelle(std::string_view roh) {
  auto zerlegt = zerlegeAdresse(roh);
  if (zerlegt && zerlegt->Schema == "https" && !ohneHostname(zerlegt->Host)) {
    // A libcurl refusal replaces the parsed result, so it reaches the same message as a parse
    // error.
    if (auto geprueft = curlPrueft(roh); !geprueft) zerlegt = geprueft.error();
  }
  // Messages quote the address as given, but never a password in it.
  const std::string anzeige = verdeckeText(roh);
  if (!zerlegt) return fehler("ungültige Adresse %q: %v", anzeige, zerlegt.error());
  Adresse u = std::move(*zerlegt);
  if (u.Schema == "file") {
    if (u.Pfad.empty()) return fehler("Datei-Adresse %q ohne Pfad", anzeige);
    return u;
  }
  if (u.Schema == "https") {
    if (ohneHostname(u.Host)) return fehler("Adresse %q ohne Host", anzeige);
    // This message quotes no part of the address.
    if (u.Zugang) return Fehler::neu("Adresse mit Zugangsdaten abgelehnt");
    return u;
  }
  return fehler("Adresse %q abgelehnt: nur HTTPS (oder file:// für Tests) ist erlaubt", anzeige);
}

Status PruefeQuelle(std::string_view roh) {
  KELVORA_PRUEFE(leseQuelle(roh));
  return ok();
}

Resultat<std::string> nebenManifest(std::string_view manifestURL, std::string_view name) {
  const Adresse basis = KELVORA_TRY(leseQuelle(manifestURL));
  // The name is parsed as a reference, so a relative name like "manifest.json.sig" is resolved
  // against the manifest's address.
  const Adresse ref = KELVORA_TRY(zerlegeAdresse(name));
  Adresse ziel = loeseAuf(basis, ref);
  ziel.Fragment.reset();
  return ziel.text();
}

Resultat<std::string> SignaturAdresse(std::string_view manifestURL) {
  return nebenManifest(manifestURL, "manifest.json.sig");
}

Resultat<std::string> ZipAdresse(std::string_view manifestURL, const Manifest& m) {
  return nebenManifest(manifestURL, m.Zip.Name);
}

Resultat<std::string> PatcherAdresse(std::string_view manifestURL, const PatcherDatei& p) {
  return nebenManifest(manifestURL, p.Name);
}

}  // namespace kelvora::kern
