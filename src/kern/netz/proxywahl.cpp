/*
 * Decides for each request whether the HTTPS proxy from the environment applies. proxyFuer splits
 * the target's host and port and asks ohneProxy. ohneProxy lower-cases the NO_PROXY list, cuts it
 * at commas and lets deckt judge each trimmed entry as a wildcard, a CIDR network, an IP address
 * or a domain name. IP forms are compared as bytes, so two spellings of one address match.
 */
#include "kern/netz/proxywahl.hpp"

#include <openssl/x509v3.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <vector>

namespace kelvora::kern {

namespace {

struct Variable {
  std::string Name;
  std::string Wert;  // empty when neither spelling is set
};

// The first of the variables that is set, upper case first.
Variable umgebung(const char* gross, const char* klein) {
  // An empty value counts as unset, so an empty upper-case variable lets the lower-case one
  // through.
  for (const char* name : {gross, klein}) {
    if (const char* wert = std::getenv(name); wert != nullptr && *wert != '\0') return {name, wert};
  }
  return {};
}

std::string_view ohneLeerraum(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct HostPort {
  std::string_view Host;  // without the brackets of an IPv6 address
  std::string_view Port;  // empty when none is written
};

// "name:port", "[v6]:port", "[v6]" or anything without a port; a bare IPv6
// address has more than one colon and so no port.
HostPort trenne(std::string_view s) {
  // Brackets are dropped: "[::1]:443" gives "::1" and "443", and text after "]" that does not
  // begin with a colon is no port.
  if (s.starts_with('[')) {
    const auto zu = s.find(']');
    if (zu == std::string_view::npos) return {s, {}};
    const std::string_view rest = s.substr(zu + 1);
    return {s.substr(1, zu - 1), rest.starts_with(':') ? rest.substr(1) : std::string_view{}};
  }
  const auto doppelpunkt = s.find(':');
  // Two or more colons mean a bare IPv6 address, so "::1" stays whole while "host:8443" splits.
  if (doppelpunkt == std::string_view::npos || s.find(':', doppelpunkt + 1) != std::string_view::npos) {
    return {s, {}};
  }
  return {s.substr(0, doppelpunkt), s.substr(doppelpunkt + 1)};
}

// The 4 or 16 bytes of an IP address; empty when `text` is none.
std::vector<unsigned char> ipBytes(std::string_view text) {
  const std::string t(text);
  std::unique_ptr<ASN1_OCTET_STRING, decltype(&ASN1_OCTET_STRING_free)> ip(a2i_IPADDRESS(t.c_str()),
                                                                           ASN1_OCTET_STRING_free);
  if (!ip) return {};
  const unsigned char* daten = ASN1_STRING_get0_data(ip.get());
  return {daten, daten + ASN1_STRING_length(ip.get())};
}

// "network/bits" covers `ip`.
bool imNetz(std::string_view cidr, const std::vector<unsigned char>& ip) {
  const auto strich = cidr.find('/');
  const std::vector<unsigned char> netz = ipBytes(cidr.substr(0, strich));
  // An IPv4 network never covers an IPv6 host, nor the reverse, because their byte counts differ.
  if (netz.empty() || netz.size() != ip.size()) return false;
  const std::string_view bitText = cidr.substr(strich + 1);
  unsigned bits = 0;
  const auto [ende, fehler] = std::from_chars(bitText.data(), bitText.data() + bitText.size(), bits);
  if (fehler != std::errc() || ende != bitText.data() + bitText.size() || bits > 8 * netz.size()) {
    return false;
  }
  for (std::size_t i = 0; i < netz.size() && bits > 0; ++i) {
    const unsigned n = bits >= 8 ? 8 : bits;
    const auto maske = static_cast<unsigned char>(0xff << (8 - n));
    if ((netz[i] & maske) != (ip[i] & maske)) return false;
    bits -= n;
  }
  return true;
}

bool deckt(std::string_view eintrag, std::string_view host, const std::vector<unsigned char>& hostIp,
           std::string_view port) {
  if (eintrag == "*") return true;
  // A network entry can only match a host written as an IP address, never a name.
  if (eintrag.find('/') != std::string_view::npos) return !hostIp.empty() && imNetz(eintrag, hostIp);
  const HostPort e = trenne(eintrag);
  // An entry with a port covers only that port: "proxy.lan:8443" does not cover proxy.lan on 443.
  if (e.Host.empty() || (!e.Port.empty() && e.Port != port)) return false;
  if (const std::vector<unsigned char> ip = ipBytes(e.Host); !ip.empty()) return ip == hostIp;
  std::string_view domain = e.Host;
  if (domain.starts_with("*.")) domain.remove_prefix(1);
  // ".example.com" and "*.example.com" need at least one more character before the suffix, so
  // example.com itself is not covered.
  if (domain.starts_with('.')) return host.size() > domain.size() && host.ends_with(domain);
  // A plain name covers itself and any name ending in "." plus it: example.com covers
  // a.example.com but not badexample.com.
  return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                            host[host.size() - domain.size() - 1] == '.');
}

}  // namespace

bool ohneProxy(std::string_view liste, std::string_view host, std::string_view port) {
  const std::string h = kleinbuchstaben(host);
  const std::vector<unsigned char> hostIp = ipBytes(h);
  const std::string l = kleinbuchstaben(liste);
  std::string_view rest = l;
  while (!rest.empty()) {
    const auto komma = rest.find(',');
    const std::string_view eintrag = ohneLeerraum(rest.substr(0, komma));
    rest = komma == std::string_view::npos ? std::string_view{} : rest.substr(komma + 1);
    if (!eintrag.empty() && deckt(eintrag, h, hostIp, port)) return true;
  }
  return false;
}

Resultat<std::optional<Proxy>> proxyFuer(const Adresse& ziel) {
  const Variable proxy = umgebung("HTTPS_PROXY", "https_proxy");
  if (proxy.Wert.empty()) return std::optional<Proxy>();
  const HostPort hp = trenne(ziel.Host);
  // A target without a written port is judged on 443.
  const std::string_view port = hp.Port.empty() ? std::string_view("443") : hp.Port;
  // The no-proxy check comes first, so an unreadable proxy variable only fails requests that would
  // use it.
  if (ohneProxy(umgebung("NO_PROXY", "no_proxy").Wert, hp.Host, port)) return std::optional<Proxy>();
  return std::optional<Proxy>(KELVORA_TRY(leseProxy(proxy.Wert, proxy.Name)));
}

}  // namespace kelvora::kern
