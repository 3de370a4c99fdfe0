// The patchers a manifest offers, for Windows and for Linux: players whose
// patcher is too old for the manifest are sent to their system's offer, so it
// must be there, be the file the manifest describes, and itself be new enough
// for the manifest.
#include "kern/grundlagen/format.hpp"
#include "kern/netz/quelle.hpp"
#include "konsole/fortschrittsanzeige.hpp"
#include "online_pruefung.hpp"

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

kern::Status ladeAngebot(const Einsatz& e, const kern::PatcherDatei& p) {
  const std::string adresse = KELVORA_TRY(kern::PatcherAdresse(e.adresse, p));
  konsole::Fortschrittsanzeige anzeige(p.Name);
  // Only size and SHA-256 matter here; the bytes themselves are not kept.
  const kern::Schreibziel verwerfen = [](std::span<const char>) { return kern::ok(); };
  return e.lader.LadePatcher(e.ctx, adresse, p, verwerfen, anzeige.fn());
}

// One system's offer; absent is fine, since a patcher that is new enough
// never asks for it.
Befund pruefeAngebot(const Einsatz& e, kern::Zielsystem system, std::string_view wessen) {
  const std::optional<kern::PatcherDatei>& p = e.manifest->Angebot(system);
  if (!p) return bestanden(kern::format("das Manifest bietet keinen %s an", wessen));
  if (auto version = pruefeAngebotsversion(*p, e.manifest->MinPatcher); !version) {
    return gescheitert(version.error().text());
  }
  if (auto geladen = ladeAngebot(e, *p); !geladen) return gescheitert(geladen.error().text());
  return bestanden(
      kern::format("%s geladen: %d Bytes und SHA-256 wie im Manifest, Version %s erfüllt min_patcher %s",
                   p->Name, p->Size, p->Version, e.manifest->MinPatcher));
}

}  // namespace

Befund pruefeWindowsPatcher(Einsatz& e) {
  return pruefeAngebot(e, kern::Zielsystem::Windows, "Patcher für Windows");
}

Befund pruefeLinuxPatcher(Einsatz& e) {
  return pruefeAngebot(e, kern::Zielsystem::Linux, "Patcher für Linux");
}

}  // namespace kelvora::release
