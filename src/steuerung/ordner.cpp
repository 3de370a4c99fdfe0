// The client folder: what the page shows about it, and choosing it.
#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/installieren.hpp"
#include "steuerung/intern.hpp"

namespace kelvora::steuerung {

Antwortdaten Steuerung::ordnerDaten(const kern::Konfig& k) const {
  Antwortdaten d;
  d.text("version", kern::PatcherVersion)
      .wahrheit("nur_pruefen", NurPruefen)
      .text("ordner", k.Ordner)
      .wahrheit("ordner_ok", false)
      .text("installiert", k.InstalliertIn(k.Ordner))
      .text("manifest_url", ManifestURL)
      .wahrheit("sicherung", false);
  if (k.Ordner.empty()) return d;
  if (auto geprueft = kern::PruefeOrdner(k.Ordner); !geprueft) {
    d.text("ordner_fehler", geprueft.error().text());
  } else {
    d.wahrheit("ordner_ok", true).wahrheit("sicherung", kern::HatSicherung(k.Ordner));
  }
  return d;
}

Steuerung::Ausgang Steuerung::start(const kern::Kontext&, kern::Lauf& lauf) {
  return ordnerDaten(lauf.Einstellungen());
}

Steuerung::Ausgang Steuerung::ordnerWaehlen(const kern::Kontext&, kern::Lauf& lauf) {
  if (!P.OrdnerWaehlen) return kern::Fehler::neu("Ordnerdialog nicht verfügbar");
  auto gewaehlt = P.OrdnerWaehlen();
  if (!gewaehlt) return gewaehlt.error();
  if (gewaehlt->empty()) return Antwortdaten().wahrheit("abgebrochen", true);
  // A folder that is not a client folder is shown, not remembered.
  if (!kern::PruefeOrdner(*gewaehlt)) {
    kern::Konfig nurOrdner;
    nurOrdner.Ordner = *gewaehlt;
    return ordnerDaten(nurOrdner);
  }
  if (auto gemerkt = lauf.MerkeOrdner(*gewaehlt); !gemerkt) {
    return kern::fehler("Ordner konnte nicht gemerkt werden: %w", gemerkt.error());
  }
  return ordnerDaten(lauf.Einstellungen());
}

}  // namespace kelvora::steuerung
