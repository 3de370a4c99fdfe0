// The patchers a manifest offers, for Windows and for Linux: players whose
// patcher is too old for the manifest are sent to their system's offer, so it
// must be there, be the file the manifest describes, and itself be new enough
// for the manifest.
#include "online_patcher.hpp"

#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/netz/fortschrittsanzeige.hpp"
#include "kern/netz/quelle.hpp"
#include "kern/netz/schreibziel.hpp"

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

kern::Status ladeAngebot(const Einsatz& e, const kern::PatcherDatei& p) {
  const std::string adresse = KELVORA_TRY(kern::PatcherAdresse(e.Adresse, p));
  kern::Fortschrittsanzeige anzeige(p.Name);
  // Only size and SHA-256 matter here; the bytes themselves are not kept.
  const kern::Schreibziel verwerfen = [](std::span<const char>) { return kern::ok(); };
  return e.Lader.LadePatcher(e.Kontext, adresse, p, verwerfen, anzeige.fn());
}

// One system's offer.
Befund pruefeAngebot(const Einsatz& e, kern::Zielsystem system, std::string_view wessen) {
  const std::optional<kern::PatcherDatei>& p = e.Manifest->Angebot(system);
  if (!p) return ohneAngebot(e.Manifest->MinPatcher, wessen);
  if (auto version = pruefeAngebotsversion(*p, e.Manifest->MinPatcher); !version) {
    return gescheitert(version.error().text());
  }
  if (auto geladen = ladeAngebot(e, *p); !geladen) return gescheitert(geladen.error().text());
  return bestanden(
      kern::format("%s geladen: %d Bytes und SHA-256 wie im Manifest, Version %s erfüllt min_patcher %s",
                   p->Name, p->Size, p->Version, e.Manifest->MinPatcher));
}

}  // namespace

Befund pruefeWindowsPatcher(Einsatz& e) {
  return pruefeAngebot(e, kern::Zielsystem::Windows, "Patcher für Windows");
}

Befund pruefeLinuxPatcher(Einsatz& e) {
  return pruefeAngebot(e, kern::Zielsystem::Linux, "Patcher für Linux");
}

}  // namespace kelvora::release
