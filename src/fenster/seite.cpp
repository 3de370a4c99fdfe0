#include "fenster/seite.hpp"

#include <cstdint>
#include <random>

#include "assets/assets.hpp"
#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/netz/adresse.hpp"

namespace kelvora::fenster {

namespace {

constexpr std::string_view TextTyp = "Content-Type: text/plain; charset=utf-8";

SeitenAntwort verweigert() { return {403, "Forbidden", std::string(TextTyp), "Nicht erlaubt."}; }

// `text` with every character that a regular expression reads specially escaped.
std::string alsMuster(std::string_view text) {
  std::string muster;
  for (char c : text) {
    if (std::string_view(".^$*+?()[]{}|\\").find(c) != std::string_view::npos) muster += '\\';
    muster += c;
  }
  return muster;
}

// `text` escaped for a JSON string (the rules hold only ASCII from build constants).
std::string alsJsonText(std::string_view text) {
  std::string aus;
  for (char c : text) {
    if (c == '\\' || c == '"') aus += '\\';
    aus += c;
  }
  return aus;
}

}  // namespace

std::string seitenWurzel() { return std::string(SeitenSchema) + "://" + std::string(kern::Seitenhost) + "/"; }

std::string seitenStart() { return seitenWurzel() + "index.html"; }

bool vonEigenerSeite(std::string_view quelle) { return quelle.starts_with(seitenWurzel()); }

std::string dateiKopf(std::string_view typ) {
  std::string kopf = "Content-Type: ";
  kopf += typ;
  kopf +=
      "\r\nCache-Control: no-store"
      "\r\nContent-Security-Policy: default-src 'self'; connect-src 'none'; object-src 'none'; base-uri "
      "'none'; form-action 'none'"
      "\r\nX-Content-Type-Options: nosniff";
  return kopf;
}

SeitenAntwort beantworte(std::string_view roh) {
  auto adresse = kern::zerlegeAdresse(roh);
  if (!adresse || adresse->Schema != SeitenSchema || !adresse->MitAutoritaet ||
      adresse->Host != kern::Seitenhost) {
    return verweigert();
  }
  // Query and fragment play no part: only the decoded path names a file.
  if (const assets::Fund datei = assets::Datei(adresse->pfadDekodiert()); datei.Gefunden) {
    return {200, "OK", dateiKopf(datei.Typ), datei.Inhalt};
  }
  return {404, "Not Found", std::string(TextTyp), "Nicht gefunden."};
}

std::string brueckenSkript(std::string_view handler, std::string_view schluessel) {
  // Only texts pass, as the page sends them; the handler is captured so a
  // later change of window.webkit by a page script cannot redirect messages.
  // The key stays inside this function: no page script can read it.
  std::string skript = R"JS((function () {
  var ziel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[")JS";
  skript += alsJsonText(handler);
  skript += R"JS("];
  if (!ziel) return;
  var senden = ziel.postMessage.bind(ziel);
  var schluessel = ")JS";
  skript += alsJsonText(schluessel);
  skript += R"JS(";
  var webview = Object.freeze({
    postMessage: function (text) {
      if (typeof text === "string") senden(schluessel + text);
    }
  });
  var chrome = window.chrome || {};
  Object.defineProperty(chrome, "webview", { value: webview, enumerable: true });
  window.chrome = chrome;
})();
)JS";
  return skript;
}

std::string neuerBrueckenSchluessel() {
  std::random_device zufall;
  std::string schluessel;
  for (int i = 0; i < 4; ++i) schluessel += kern::format("%08x", static_cast<std::uint32_t>(zufall()));
  return schluessel;
}

std::optional<std::string_view> nachrichtDerSeite(std::string_view nachricht, std::string_view schluessel) {
  if (schluessel.empty() || !nachricht.starts_with(schluessel)) return std::nullopt;
  return nachricht.substr(schluessel.size());
}

std::string filterRegeln() {
  // The origin with its slash, or alone: WebKit keeps an empty path empty
  // for a scheme of its own, and both forms name the page.
  const std::string ursprung =
      "^" + alsMuster(std::string(SeitenSchema) + "://" + std::string(kern::Seitenhost));
  std::string regeln = R"([{"trigger":{"url-filter":".*"},"action":{"type":"block"}})";
  for (const std::string& eigen : {ursprung + "/", ursprung + "$"}) {
    regeln += R"(,{"trigger":{"url-filter":")" + alsJsonText(eigen) +
              R"("},"action":{"type":"ignore-previous-rules"}})";
  }
  return regeln + "]";
}

}  // namespace kelvora::fenster
