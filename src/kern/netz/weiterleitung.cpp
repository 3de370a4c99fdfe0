/*
 * Sends a GET and follows redirects by hand. Each answer with 301, 302, 303, 307 or 308 and a
 * Location is resolved against the current address, and it is allowed only as https to the host of
 * the first request. via records every address sent, so its first entry is the original and its
 * size counts the requests so far.
 */
#include "kern/netz/weiterleitung.hpp"

#include <vector>

#include "kern/grundlagen/format.hpp"

namespace kelvora::kern {

namespace {

// Counts requests, the first included: the redirect from the fifth request is refused, so at most
// four redirects are followed.
constexpr std::size_t MaxAnfragen = 5;

bool istWeiterleitung(int code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

}  // namespace

Status pruefeWeiterleitung(const Adresse& ziel, std::span<const Adresse> via) {
  if (via.size() >= MaxAnfragen) return Fehler::neu("zu viele Weiterleitungen");
  if (ziel.Schema == "https" && ziel.Host == via.front().Host) return ok();
  // The target comes from the server's Location header, its path decoded.
  return fehler("Weiterleitung nach %s abgelehnt (nur HTTPS auf %s)", anzeigbar(ziel.verdeckt()),
                via.front().Host);
}

Resultat<std::unique_ptr<HttpAbruf>> sendeGet(const Kontext& ctx, const Adresse& adresse,
                                              const HttpKlient& klient, const Warteschritt& beiWarten,
                                              const std::optional<Fortsetzung>& fortsetzung) {
  std::vector<Adresse> via;
  Adresse aktuell = adresse;
  aktuell.Fragment.reset();
  for (;;) {
    auto abruf = std::make_unique<HttpAbruf>(ctx, aktuell, klient, beiWarten, fortsetzung);
    via.push_back(aktuell);
    KELVORA_PRUEFE(abruf->start());
    // A redirect code without a Location is returned to the caller like any other answer.
    if (!istWeiterleitung(abruf->code()) || abruf->weiterleitung().empty()) return abruf;
    auto ref = zerlegeAdresse(abruf->weiterleitung());
    if (!ref) {
      return Fehler::umhuellt(
          "der Server leitet auf eine unlesbare Adresse weiter; bitte später erneut versuchen.", ref.error());
    }
    Adresse ziel = loeseAuf(aktuell, *ref);
    // Fragments are dropped on every hop, so they never reach a request.
    ziel.Fragment.reset();
    if (auto erlaubt = pruefeWeiterleitung(ziel, via); !erlaubt) {
      // Too many redirects gets only the retry advice; the login-page hint is for a wrong scheme
      // or host.
      if (via.size() >= MaxAnfragen) return fehler("%w; bitte später erneut versuchen.", erlaubt.error());
      // A network's login page catches every request this way until the player signs in.
      return fehler(
          "%w. Oft leitet so ein WLAN mit Anmeldeseite um (etwa im Hotel oder im Zug): bitte im "
          "Browser anmelden und erneut versuchen; sonst bitte später erneut versuchen.",
          erlaubt.error());
    }
    aktuell = std::move(ziel);
  }
}

}  // namespace kelvora::kern
