// The patchers a manifest offers, for Windows and for Linux: players whose
// patcher is too old for the manifest are sent to their system's offer, so it
// must be there, be the file the manifest describes, itself be new enough for
// the manifest, run on the players' machines, and fetch and trust what is
// checked here: this address and the key this release is signed with.
#include "online_patcher.hpp"

#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"
#include "online_angebot.hpp"

namespace kelvora::release {

namespace {

// Fails when a patcher of the offered version would itself be too old.
kern::Status pruefeAngebotsversion(const kern::PatcherDatei& p, const std::string& mindest) {
  const int vergleich = KELVORA_TRY(kern::VergleicheVersion(p.Version, mindest));
  if (vergleich < 0) {
    return kern::fehler(
        "das Angebot %s ist älter als min_patcher %s: wer es lädt, kann das Manifest trotzdem "
        "nicht verarbeiten",
        p.Version, mindest);
  }
  return kern::ok();
}

// Without an offer, players whose patcher is below `mindest` are told to
// update with no way to do it. Whether any are is the publisher's to know; a
// minimum above the patcher version this tool was built with is a slip.
Befund ohneAngebot(const std::string& mindest, std::string_view wessen) {
  // The manifest passed the patchers' rules, so the version reads.
  if (*kern::VergleicheVersion(mindest, kern::PatcherVersion) > 0) {
    return gescheitert(kern::format(
        "min_patcher %s liegt über der Patcher-Version %s dieses Werkzeugs, und das Manifest bietet keinen "
        "%s an: jeder seiner Spieler würde zum Update des Patchers aufgefordert, ohne es ausführen zu können",
        mindest, kern::PatcherVersion, wessen));
  }
  return bestanden(kern::format("das Manifest bietet keinen %s an; min_patcher %s", wessen, mindest));
}

// What the offer carries against what is checked here: the address it
// fetches and the keys it trusts. An offer without that record (a stand-in,
// an older build) cannot be compared, which is said and counts as passed.
Befund vergleicheEintrag(const Einsatz& e, const kern::PatcherDatei& p, const Programmangaben& a,
                         const std::string& geladen) {
  if (!a.Eintrag) {
    return bestanden(
        geladen +
        "; es trägt keinen Eintrag von Manifest-Adresse und Schlüsseln in sich (ein älterer Build oder "
        "ein Platzhalter), daher nicht mit dieser Adresse und dem Signaturschlüssel verglichen");
  }
  std::string abweichungen;
  if (a.Eintrag->ManifestAdresse != e.Adresse) {
    abweichungen = kern::format(
        "%s holt sein Manifest von %s, geprüft wurde %s: wer es verwendet, erhält diese Release nicht",
        p.Name, a.Eintrag->ManifestAdresse, e.Adresse);
  }
  // A valid signature file begins with the ID of the key that made it.
  if (auto vertraut = PruefeVertrauen(*a.Eintrag, p.Name, e.Paar->Signatur.substr(0, 16)); !vertraut) {
    abweichungen += (abweichungen.empty() ? "" : "; ") + vertraut.error().text();
  }
  if (!abweichungen.empty()) return gescheitert(abweichungen);
  return bestanden(
      kern::format("%s; holt sein Manifest von dieser Adresse und vertraut dem Signaturschlüssel", geladen));
}

// One system's offer.
Befund pruefeAngebot(Einsatz& e, kern::Zielsystem system, Programmart art, std::string_view wessen) {
  const std::optional<kern::PatcherDatei>& p = e.Manifest->Angebot(system);
  if (!p) return ohneAngebot(e.Manifest->MinPatcher, wessen);
  if (auto version = pruefeAngebotsversion(*p, e.Manifest->MinPatcher); !version) {
    return gescheitert(version.error().text());
  }
  const kern::Resultat<GeladenesAngebot>& angebot = ladeAngebot(e, system, *p);
  if (!angebot) return gescheitert(angebot.error().text());
  if (auto plattform = PruefePlattform(angebot->Angaben, art, p->Name); !plattform) {
    return gescheitert(plattform.error().text());
  }
  return vergleicheEintrag(
      e, *p, angebot->Angaben,
      kern::format("%s geladen: %d Bytes und SHA-256 wie im Manifest, Version %s erfüllt min_patcher %s",
                   p->Name, p->Size, p->Version, e.Manifest->MinPatcher));
}

}  // namespace

Befund pruefeWindowsPatcher(Einsatz& e) {
  return pruefeAngebot(e, kern::Zielsystem::Windows, Programmart::Windows, "Patcher für Windows");
}

Befund pruefeLinuxPatcher(Einsatz& e) {
  return pruefeAngebot(e, kern::Zielsystem::Linux, Programmart::Linux, "Patcher für Linux");
}

}  // namespace kelvora::release
