// "signieren" and "pruefen": the signature file beside a manifest.
#include "aufruf.hpp"
#include "ausgabedatei.hpp"
#include "befehle.hpp"
#include "kern/echtheit/manifest.hpp"
#include "kern/echtheit/signatur.hpp"
#include "kern/grundlagen/format.hpp"
#include "lesen.hpp"
#include "privatschluessel.hpp"

namespace kelvora::release {

namespace {

// The role named in messages about a key given on the command line.
constexpr std::string_view angegebenerSchluessel = "angegebener Schlüssel";

// The patcher reads one byte more than a valid signature file has, to tell
// "too long" from "exactly right" without reading an unbounded file.
constexpr std::size_t sigLeseBytes = kern::SignaturBytes + 1;

}  // namespace

kern::Status befehlSignieren(Argumente args, std::ostream&) {
  Aufruf aufruf = KELVORA_TRY(leseAufruf(args, {"privat"}));
  std::string pfad = KELVORA_TRY(aufruf.pflicht("privat"));
  std::string manifestPfad = KELVORA_TRY(aufruf.einziges("MANIFEST"));
  Privatschluessel schluessel = KELVORA_TRY(Privatschluessel::lies(pfad));
  std::string manifest = KELVORA_TRY(leseGanz(manifestPfad, kern::MaxManifestBytes));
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
  std::string sig = KELVORA_TRY(leseAnfang(manifestPfad + ".sig", sigLeseBytes));
  const kern::pruefschluessel kandidat[] = {
      {kern::Rolle(angegebenerSchluessel), kern::SchluesselID(pub), pub}};
  KELVORA_PRUEFE(kern::pruefeSignaturMit(kandidat, manifest, sig, {}));
  aus << kern::format("%s ist gültig signiert (Schlüssel-ID %s)", manifestPfad, kandidat[0].id) << '\n';
  return kern::ok();
}

}  // namespace kelvora::release
