/*
 * Checks a proxy address from the environment in stages, each failure ending in one German message
 * that names only the variable and adds the percent-encoding hint. The http scheme libcurl assumes
 * is added first. Then the split parts, the scheme, the host and the port are judged, and libcurl
 * parses the whole text last. proxyAnzeige reuses the same splitting for the host:port shown in
 * messages.
 */
#include "kern/netz/proxyadresse.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <optional>

#include "kern/grundlagen/format.hpp"
#include "kern/netz/adresse.hpp"

namespace kelvora::kern {

namespace {

constexpr std::array<std::string_view, 6> Arten = {"http", "https", "socks4", "socks4a", "socks5", "socks5h"};

// Written as plain text: the percent signs are part of the advice.
constexpr std::string_view Kodierhinweis =
    ". Sonderzeichen in Benutzername oder Passwort müssen prozentkodiert geschrieben werden: @ als %40, "
    "# als %23, : als %3A, / als %2F, % als %25, ein Leerzeichen als %20";

Fehler ungueltig(std::string_view variable, std::string_view was) {
  return Fehler::neu("die Proxy-Adresse in " + std::string(variable) + " " + std::string(was) +
                     std::string(Kodierhinweis));
}

std::string mitSchema(std::string_view url) {
  if (url.find("://") != std::string_view::npos) return std::string(url);
  // libcurl takes a proxy without scheme as an http one.
  return "http://" + std::string(url);
}

struct HostPort {
  std::string_view Host;                 // an IPv6 address with its brackets
  std::optional<std::string_view> Port;  // as written after the host; none without a colon
};

// Host and port of an authority without user information.
HostPort hostUndPort(std::string_view autoritaet) {
  // A bracketed IPv6 host keeps its brackets: "[::1]:8080" gives "[::1]" and "8080", "[::1]" alone
  // gives no port, and an unclosed bracket is returned whole as the host.
  if (autoritaet.starts_with('[')) {
    const auto zu = autoritaet.find(']');
    if (zu == std::string_view::npos) return {autoritaet, std::nullopt};
    const std::string_view rest = autoritaet.substr(zu + 1);
    if (rest.empty()) return {autoritaet, std::nullopt};
    return {autoritaet.substr(0, zu + 1), rest.starts_with(':') ? rest.substr(1) : rest};
  }
  // Otherwise the last colon splits: "proxy:3128" gives "proxy" and "3128", while "proxy:" gives
  // an empty port, which istPort refuses.
  const auto doppelpunkt = autoritaet.rfind(':');
  if (doppelpunkt == std::string_view::npos) return {autoritaet, std::nullopt};
  return {autoritaet.substr(0, doppelpunkt), autoritaet.substr(doppelpunkt + 1)};
}

bool istPort(std::string_view text) {
  // Digits alone are checked first because from_chars stops at the first non-digit without
  // failing, so "80x" would read as 80; "0", "65536" and a run too long for unsigned long fail
  // afterwards.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  unsigned long port = 0;
  const auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), port);
  return fehler == std::errc() && port >= 1 && port <= 65535;
}

// libcurl's own judgement of the whole address, as it will read it.
bool curlLiest(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  return u && curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
}

}  // namespace

Resultat<Proxy> leseProxy(std::string_view url, std::string_view variable) {
  const std::string text = mitSchema(url);
  auto zerlegt = zerlegeAdresse(text);
  // A '#', '?' or '/' typed into a password moves the rest into a fragment, query or path, and
  // user information can still hold an '@'; each of these is refused instead of yielding a wrong
  // host.
  const bool lesbar = zerlegt && zerlegt->MitAutoritaet && !zerlegt->Fragment && !zerlegt->Abfrage &&
                      (zerlegt->Pfad.empty() || zerlegt->Pfad == "/") &&
                      (!zerlegt->Zugang || zerlegt->Zugang->find('@') == std::string::npos);
  if (!lesbar) return ungueltig(variable, "ist nicht lesbar");
  if (std::find(Arten.begin(), Arten.end(), zerlegt->Schema) == Arten.end()) {
    // The scheme consists of letters, digits and "+-." only: it holds no secret.
    return ungueltig(variable, format("nennt die Art %q, möglich sind http, https, socks4, socks4a, socks5 "
                                      "und socks5h",
                                      zerlegt->Schema));
  }
  const HostPort hp = hostUndPort(zerlegt->Host);
  if (hp.Host.empty() || hp.Host == "[]") return ungueltig(variable, "nennt keinen Rechner");
  if (hp.Port && !istPort(*hp.Port)) {
    return ungueltig(variable, "hat keinen gültigen Port (eine Zahl von 1 bis 65535)");
  }
  if (!curlLiest(text)) return ungueltig(variable, "ist nicht lesbar");
  // Proxy keeps the text as given, without the added scheme.
  return Proxy{std::string(url), proxyAnzeige(url), std::string(variable)};
}

std::string proxyAnzeige(std::string_view proxyURL) {
  auto u = zerlegeAdresse(mitSchema(proxyURL));
  if (!u || u->Host.empty()) return "(ungültige Proxy-Adresse)";
  const HostPort hp = hostUndPort(u->Host);
  if (hp.Port && !hp.Port->empty()) return std::string(hp.Host) + ":" + std::string(*hp.Port);
  return std::string(hp.Host) + (u->Schema == "https" ? ":443" : ":1080");
}

}  // namespace kelvora::kern
