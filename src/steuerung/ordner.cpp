#include "steuerung/ordner.hpp"

#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/spielordner/rueckgaengig.hpp"

namespace kelvora::steuerung {

namespace {

// The page's view of the settings `k`: versions, folder, whether it is a
// client folder and has a backup.
Antwortdaten ordnerDaten(const Steuerung& s, const kern::Konfig& k) {
  Antwortdaten d;
  d.text("version", kern::PatcherVersion)
      .wahrheit("nur_pruefen", s.Parameter.NurPruefen)
      .text("ordner", k.Ordner)
      .wahrheit("ordner_ok", false)
      .text("installiert", k.InstalliertIn(k.Ordner))
      .text("manifest_url", s.Parameter.ManifestURL)
      .wahrheit("sicherung", false);
  if (k.Ordner.empty()) return d;
  if (auto geprueft = kern::PruefeOrdner(k.Ordner); !geprueft) {
    d.text("ordner_fehler", geprueft.error().text());
  } else {
    d.wahrheit("ordner_ok", true).wahrheit("sicherung", kern::HatSicherung(k.Ordner));
  }
  return d;
}

}  // namespace

Ausgang start(const Steuerung& s, Abbruch&, const kern::Kontext&, kern::Lauf& lauf) {
  // What the page may say about the file itself depends on the build.
  Antwortdaten d = ordnerDaten(s, lauf.Einstellungen());
  d.text("system", kern::Bausystem).wahrheit("codesigniert", kern::Codesigniert);
  if (s.NachSelbstUpdate.exchange(false)) d.wahrheit("selbst_aktualisiert", true);
  return d;
}

Ausgang ordnerWaehlen(const Steuerung& s, Abbruch&, const kern::Kontext&, kern::Lauf& lauf) {
  if (!s.P.OrdnerWaehlen) return kern::Fehler::neu("Ordnerdialog nicht verfügbar");
  auto gewaehlt = s.P.OrdnerWaehlen(lauf.Einstellungen().Ordner);
  if (!gewaehlt) return gewaehlt.error();
  if (gewaehlt->empty()) return Antwortdaten().wahrheit("abgebrochen", true);
  auto genommen = lauf.NimmOrdner(*gewaehlt, true);
  // A folder that is not a client folder is shown, not remembered.
  if (!genommen) {
    kern::Konfig nurOrdner;
    nurOrdner.Ordner = *gewaehlt;
    return ordnerDaten(s, nurOrdner);
  }
  if (genommen->NichtGemerkt) {
    return kern::fehler("Ordner konnte nicht gemerkt werden: %w", genommen->NichtGemerkt);
  }
  return ordnerDaten(s, lauf.Einstellungen());
}

}  // namespace kelvora::steuerung
