/*
 * Chooses the keys the signature check verifies against when the publisher gave none: first the
 * keys recorded in the offered patchers, then the keys built into this tool, otherwise an error
 * naming the options to give.
 */
#include "online_schluessel.hpp"

#include <algorithm>

#include "kern/grundlagen/format.hpp"
#include "manifest_text.hpp"
#include "online_angebot.hpp"

namespace kelvora::release {

namespace {

// The keys the offered patchers trust, each once, in its first role. The
// manifest is read before its signature is known: only to find the offers,
// whose size and SHA-256 it names.
std::vector<kern::Pruefschluessel> schluesselDerAngebote(Einsatz& e) {
  std::vector<kern::Pruefschluessel> schluessel;
  // Read with HoechsteVersion so that a high min_patcher does not hide the offers; a manifest the
  // patchers reject yields no keys here, and the built-in keys are tried next.
  const auto m = liesWieDiePatcher(e.Paar->Manifest, kern::HoechsteVersion);
  if (!m) return schluessel;
  for (kern::Zielsystem system : {kern::Zielsystem::Windows, kern::Zielsystem::Linux}) {
    const std::optional<kern::PatcherDatei>& p = m->Angebot(system);
    if (!p) continue;
    const kern::Resultat<GeladenesAngebot>& angebot = ladeAngebot(e, system, *p);
    // An offer that failed to load or carries no record adds no key; its own check later meets the
    // same kept result.
    if (!angebot || !angebot->Angaben.Eintrag) continue;
    for (kern::Pruefschluessel& s : pruefschluessel(*angebot->Angaben.Eintrag)) {
      const bool bekannt = std::any_of(schluessel.begin(), schluessel.end(),
                                       [&](const kern::Pruefschluessel& k) { return k.ID == s.ID; });
      if (!bekannt) schluessel.push_back(std::move(s));
    }
  }
  return schluessel;
}

}  // namespace

kern::Status waehleSchluessel(Einsatz& e) {
  // Keys from the command line are used as given, and Schluesselquelle stays empty, so the
  // signature lines name no source.
  if (!e.Schluessel.empty()) return kern::ok();
  e.Schluessel = schluesselDerAngebote(e);
  if (!e.Schluessel.empty()) {
    e.Schluesselquelle = "Schlüssel der angebotenen Patcher";
    return kern::ok();
  }
  if (const auto bund = kern::EingebauterSchluesselbund()) {
    // Both the main and the reserve key of the built-in keyring, so a release signed with either
    // verifies and gets its role.
    e.Schluessel = {bund->haupt(), bund->reserve()};
    e.Schluesselquelle = "in dieses Werkzeug eingebaute Schlüssel";
    return kern::ok();
  }
  return kern::fehler(
      "keine Schlüssel zum Prüfen: das Manifest bietet keinen Patcher an, der seine Schlüssel in sich trägt, "
      "und in dieses Werkzeug sind keine eingebaut. Die öffentlichen Schlüssel angeben, die die Patcher der "
      "Spieler in sich tragen: --schluessel ed25519:… (Hauptschlüssel) und --reserve-schluessel ed25519:… "
      "(Reserveschlüssel), wie „kelvora-release oeffentlich --privat DATEI“ sie zeigt");
}

}  // namespace kelvora::release
