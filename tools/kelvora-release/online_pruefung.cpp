#include "online_pruefung.hpp"

#include <stdlib.h>

#include <filesystem>

#include "aufruf.hpp"
#include "einsatz.hpp"
#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/zeit.hpp"
#include "kern/netz/quelle.hpp"
#include "online_abruf.hpp"
#include "online_echtheit.hpp"
#include "online_patcher.hpp"
#include "online_zeit.hpp"
#include "online_zip.hpp"

namespace kelvora::release {

const kern::Sentinel ErrNichtBestanden{"nicht alle Prüfungen bestanden"};

namespace {

namespace fs = std::filesystem;
using kern::fehler;
using kern::Resultat;

// One check: its name in the output, what it needs from earlier checks (said
// when it is skipped for lack of it) and the check itself.
struct Pruefschritt {
  std::string_view Was;
  std::string_view Braucht;
  bool (*Bereit)(const Einsatz&);
  Befund (*Pruefe)(Einsatz&);
};

bool immer(const Einsatz&) { return true; }
bool geladen(const Einsatz& e) { return e.Paar.has_value(); }
bool echt(const Einsatz& e) { return e.Echt; }
bool gueltig(const Einsatz& e) { return e.Manifest.has_value(); }
bool zipDa(const Einsatz& e) { return !e.ZipPfad.empty(); }

// In the order a patcher meets them; the second fetch comes last, after the
// long downloads, when a cache in front of the server had time to differ.
constexpr Pruefschritt Schritte[] = {
    {"Abruf", "", immer, pruefeAbruf},
    {"Signatur", "geladenes Manifest", geladen, pruefeSignatur},
    {"Manifest", "gültige Signatur", echt, pruefeManifest},
    {"Client-Dateien", "gültiges Manifest", gueltig, pruefeClientDateien},
    {"Erstellt", "gültiges Manifest", gueltig, pruefeErstellt},
    {"ZIP", "gültiges Manifest", gueltig, pruefeZip},
    {"ZIP-Inhalt", "geprüfte ZIP", zipDa, pruefeZipInhalt},
    {"Patcher für Windows", "gültiges Manifest", gueltig, pruefeWindowsPatcher},
    {"Patcher für Linux", "gültiges Manifest", gueltig, pruefeLinuxPatcher},
    {"Zweiter Abruf", "geladenes Manifest", geladen, pruefeZweitenAbruf},
};

// The keys given on the command line, the reserve key among them in its role
// (players' patchers block the main key when it signs); none when none are
// given, which the signature check then looks for (online_schluessel.hpp).
Resultat<std::vector<kern::Pruefschluessel>> pruefschluessel(const Aufruf& aufruf) {
  std::vector<kern::Pruefschluessel> schluessel;
  const auto nimm = [&schluessel](const std::string& text, kern::Rolle rolle) -> kern::Status {
    kern::OeffentlicherSchluessel pub = KELVORA_TRY(kern::LiesOeffentlichenSchluessel(text));
    schluessel.push_back({rolle, kern::SchluesselID(pub), pub});
    return kern::ok();
  };
  for (const std::string& text : aufruf.alle("schluessel")) {
    KELVORA_PRUEFE(nimm(text, kern::Rolle::Angegeben));
  }
  if (aufruf.hat("reserve-schluessel")) {
    KELVORA_PRUEFE(nimm(aufruf.wahlweise("reserve-schluessel"), kern::Rolle::Reserve));
  }
  return schluessel;
}

// Everything the publisher gave, judged before anything is fetched.
Resultat<Einsatz> leseEinsatz(Argumente args) {
  Aufruf aufruf = KELVORA_TRY(
      leseAufruf(args, {"vorige-erstellt", "reserve-schluessel"}, {"reserve-erwartet"}, {"schluessel"}));
  Einsatz e;
  e.Adresse = KELVORA_TRY(aufruf.einziges("Manifest-Adresse"));
  KELVORA_PRUEFE(kern::PruefeQuelle(e.Adresse));
  e.Schluessel = KELVORA_TRY(pruefschluessel(aufruf));
  e.ReserveErwartet = aufruf.hat("reserve-erwartet");
  e.VorigeErstellt = aufruf.wahlweise("vorige-erstellt");
  if (aufruf.hat("vorige-erstellt") && !kern::istRfc3339(e.VorigeErstellt)) {
    return fehler("--vorige-erstellt %q ist kein RFC-3339-Zeitpunkt", e.VorigeErstellt);
  }
  return e;
}

Resultat<std::string> legeArbeitsordnerAn() {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec)
    return fehler("Arbeitsordner nicht angelegt: kein Ordner für temporäre Dateien (TMPDIR): %s",
                  ec.message());
  std::string muster = (temp / "kelvora-pruefung-XXXXXX").string();
  if (mkdtemp(muster.data()) == nullptr) {
    return fehler("Arbeitsordner nicht angelegt: %v", kern::ausSystemaufruf("mkdtemp", muster));
  }
  return muster;
}

}  // namespace

kern::Status befehlPruefenOnline(Argumente args, std::ostream& aus) {
  Einsatz e = KELVORA_TRY(leseEinsatz(args));
  e.Ordner = KELVORA_TRY(legeArbeitsordnerAn());
  // Nothing of the check stays on this machine.
  kern::Aufschub aufraeumen([&e] {
    std::error_code ec;
    fs::remove_all(e.Ordner, ec);
  });

  aus << kern::format("Prüfe %s, wie Spieler es erhalten:", e.Adresse) << '\n';
  int gescheitert = 0;
  int uebersprungen = 0;
  for (const Pruefschritt& schritt : Schritte) {
    if (!schritt.Bereit(e)) {
      ++uebersprungen;
      aus << kern::format("%-12s %s: braucht %s", "übersprungen", schritt.Was, schritt.Braucht) << '\n';
      continue;
    }
    const Befund befund = schritt.Pruefe(e);
    if (!befund.Bestanden) ++gescheitert;
    aus << kern::format("%-12s %s: %s", befund.Bestanden ? "OK" : "FEHLER", schritt.Was, befund.Text) << '\n'
        << std::flush;
  }

  const int anzahl = static_cast<int>(std::size(Schritte));
  if (gescheitert == 0 && uebersprungen == 0) {
    aus << kern::format("Ergebnis: alle %d Prüfungen bestanden", anzahl) << '\n';
    return kern::ok();
  }
  aus << kern::format("Ergebnis: %d von %d Prüfungen fehlgeschlagen, %d übersprungen", gescheitert, anzahl,
                      uebersprungen)
      << '\n';
  return ErrNichtBestanden;
}

}  // namespace kelvora::release
