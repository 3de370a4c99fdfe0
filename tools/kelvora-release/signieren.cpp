// "signieren" and "pruefen": the signature file beside a manifest.
#include "signieren.hpp"

#include "aufruf.hpp"
#include "ausgabedatei.hpp"
#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/signatur.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/json.hpp"
#include "kern/grundlagen/zeit.hpp"
#include "lesen.hpp"
#include "privatschluessel.hpp"
#include "zukunft.hpp"

namespace kelvora::release {

namespace {

// The role named in messages about a key given on the command line.

// The patcher reads one byte more than a valid signature file has, to tell
// "too long" from "exactly right" without reading an unbounded file.
constexpr std::size_t SigLeseBytes = kern::SignaturBytes + 1;

constexpr std::string_view ZukunftSchalter = "zukunft-erlauben";

// Refuses a manifest whose "created" no patcher reads, by the patchers' own
// rule: every patcher would refuse it. A document that is no JSON object is
// left to the patchers' other checks.
kern::Resultat<std::optional<std::string>> liesErstellt(std::string_view manifest) {
  auto wert = kern::json::lies(manifest);
  if (!wert || wert->Art != kern::json::Wert::Art::Objekt) return std::optional<std::string>();
  std::string erstellt;
  if (auto gelesen = kern::json::lies(*wert, "created", erstellt); !gelesen) {
    return kern::fehler("%v; kein Patcher nimmt es an. Nicht signiert", gelesen.error());
  }
  if (auto lesbar = kern::PruefeErstellungsdatum(erstellt); !lesbar) {
    return kern::fehler("%v; kein Patcher nimmt es an. Nicht signiert", lesbar.error());
  }
  return std::optional<std::string>(erstellt);
}

// Refuses a manifest whose "created" lies more than ZukunftErlaubt ahead,
// unless that is allowed.
kern::Status pruefeErstellt(std::string_view manifest, bool zukunftErlaubt) {
  const std::optional<std::string> erstellt = KELVORA_TRY(liesErstellt(manifest));
  if (zukunftErlaubt || !erstellt) return kern::ok();
  // The text passed the patchers' rule, so it reads.
  const kern::Zeitpunkt zeit = *kern::liesRfc3339(*erstellt);
  const kern::Zeitpunkt jetzt = kern::jetzt();
  if (!(kern::Zeitpunkt{jetzt.Sekunden + ZukunftErlaubt.count(), jetzt.Nanos} < zeit)) return kern::ok();
  return kern::fehler(
      "das Manifest ist mit created %s mehr als 5 Minuten in der Zukunft datiert (jetzt ist %s); Patcher, "
      "die es annehmen, lehnen danach früher erstellte Veröffentlichungen ab. Nicht signiert; mit --%s "
      "trotzdem signieren",
      *erstellt, kern::rfc3339(jetzt), ZukunftSchalter);
}

}  // namespace

kern::Status befehlSignieren(Argumente args, std::ostream&) {
  Aufruf aufruf = KELVORA_TRY(leseAufruf(args, {"privat"}, {ZukunftSchalter}));
  std::string pfad = KELVORA_TRY(aufruf.pflicht("privat"));
  std::string manifestPfad = KELVORA_TRY(aufruf.einziges("MANIFEST"));
  Privatschluessel schluessel = KELVORA_TRY(Privatschluessel::lies(pfad));
  std::string manifest = KELVORA_TRY(leseGanz(manifestPfad, kern::MaxManifestBytes));
  KELVORA_PRUEFE(pruefeErstellt(manifest, aufruf.hat(ZukunftSchalter)));
  std::string sig = KELVORA_TRY(schluessel.signaturdatei(manifest));
  auto datei = KELVORA_TRY(Ausgabedatei::neu(manifestPfad + ".sig", 0644));
  KELVORA_PRUEFE(datei.schreibe(sig));
  return datei.ersetze();
}

kern::Status befehlPruefen(Argumente args, std::ostream& aus) {
  Aufruf aufruf = KELVORA_TRY(leseAufruf(args, {"schluessel"}));
  std::string text = KELVORA_TRY(aufruf.pflicht("schluessel"));
  std::string manifestPfad = KELVORA_TRY(aufruf.einziges("MANIFEST"));
  kern::OeffentlicherSchluessel pub = KELVORA_TRY(kern::LiesOeffentlichenSchluessel(text));
  std::string manifest = KELVORA_TRY(leseGanz(manifestPfad, kern::MaxManifestBytes));
  std::string sig = KELVORA_TRY(leseAnfang(manifestPfad + ".sig", SigLeseBytes));
  const kern::Pruefschluessel kandidat[] = {{kern::Rolle::Angegeben, kern::SchluesselID(pub), pub}};
  KELVORA_PRUEFE(kern::pruefeSignaturMit(kandidat, manifest, sig, {}));
  aus << kern::format("%s ist gültig signiert (Schlüssel-ID %s)", manifestPfad, kandidat[0].ID) << '\n';
  return kern::ok();
}

}  // namespace kelvora::release
