// Undo: restores the client files from before the patcher. Never cancelled.
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/installieren.hpp"
#include "steuerung/intern.hpp"

namespace kelvora::steuerung {

Steuerung::Ausgang Steuerung::rueckgaengig(const kern::Kontext& ctx, kern::Konfig k) {
  if (NurPruefen) return kern::Fehler::neu(std::string(NurPruefenText));
  if (auto geprueft = kern::PruefeOrdner(k.Ordner); !geprueft) return geprueft.error();
  Operation op = beginne(ctx);
  op.unumkehrbar();

  auto [ergebnis, fehler] = kern::Rueckgaengig(k.Ordner);
  Antwortdaten d;
  d.objekt("ergebnis", ergebnis).wahrheit("sicherung", kern::HatSicherung(k.Ordner));
  // The recorded release is gone as soon as one file went back, even when a
  // later one failed.
  if (!ergebnis.Wiederhergest.empty() || !ergebnis.Entfernt.empty()) {
    k.Installiert.clear();
    k.InstOrdner.clear();
    if (auto gespeichert = k.Speichere(KonfigPfad); !gespeichert) {
      d.text("hinweis", "Die Einstellungen konnten nicht aktualisiert werden: " + gespeichert.error().text());
    }
  }
  return {std::move(d), fehler};
}

}  // namespace kelvora::steuerung
