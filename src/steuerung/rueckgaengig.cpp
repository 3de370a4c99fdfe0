/*
 * Restores the client files from before the patcher: the folder must pass the client-folder check
 * before an operation opens, and the operation is marked irreversible at once.
 */
#include "steuerung/rueckgaengig.hpp"

#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/spielordner/rueckgaengig.hpp"

namespace kelvora::steuerung {

Ausgang rueckgaengig(const Steuerung& s, Abbruch& abbruch, const kern::Kontext& ctx, kern::Lauf& lauf) {
  if (s.Parameter.NurPruefen) return kern::Fehler::neu(std::string(NurPruefenText));
  const std::string& ordner = lauf.Parameter().Ordner;
  if (auto geprueft = kern::PruefeOrdner(ordner); !geprueft) return geprueft.error();
  Operation op = abbruch.beginne(ctx);
  op.unumkehrbar();

  const kern::Rueckgabe r = lauf.Rueckgaengig();
  Antwortdaten d;
  d.objekt("ergebnis", r.Ergebnis).wahrheit("sicherung", kern::HatSicherung(ordner));
  if (r.NichtGemerkt) {
    d.text("hinweis", "Die Einstellungen konnten nicht aktualisiert werden: " + r.NichtGemerkt.text());
  }
  // The result and the backup state go out even when the restore reports an error.
  return {std::move(d), r.Fehler};
}

}  // namespace kelvora::steuerung
