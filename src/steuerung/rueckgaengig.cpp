// Undo: restores the client files from before the patcher. Never cancelled.
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/installieren.hpp"
#include "steuerung/intern.hpp"

namespace kelvora::steuerung {

Steuerung::Ausgang Steuerung::rueckgaengig(const kern::Kontext& ctx, kern::Lauf& lauf) {
  if (NurPruefen) return kern::Fehler::neu(std::string(NurPruefenText));
  const std::string& ordner = lauf.Parameter().Ordner;
  if (auto geprueft = kern::PruefeOrdner(ordner); !geprueft) return geprueft.error();
  Operation op = beginne(ctx);
  op.unumkehrbar();

  const kern::Rueckgabe r = lauf.Rueckgaengig();
  Antwortdaten d;
  d.objekt("ergebnis", r.Ergebnis).wahrheit("sicherung", kern::HatSicherung(ordner));
  if (r.NichtGemerkt) {
    d.text("hinweis", "Die Einstellungen konnten nicht aktualisiert werden: " + r.NichtGemerkt.text());
  }
  return {std::move(d), r.Fehler};
}

}  // namespace kelvora::steuerung
