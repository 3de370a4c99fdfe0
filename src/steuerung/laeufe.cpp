/*
 * Three page commands on the remembered client folder: a check, a game start and an update. Check
 * and update each open a cancellable operation on the shared Abbruch and run with its context
 * instead of ctx, so a cancel from the page reaches the core. Both reply with the backup state and
 * pass on an offer of a newer patcher, read from the check result or, on failure, from the error.
 */
#include "steuerung/laeufe.hpp"

#include "kelvora/konstanten.hpp"
#include "kern/echtheit/manifest.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/spielordner/rueckgaengig.hpp"

namespace kelvora::steuerung {

Ausgang pruefen(const Steuerung&, Abbruch& abbruch, const kern::Kontext& ctx, kern::Lauf& lauf) {
  Operation op = abbruch.beginne(ctx);
  auto pruefung = lauf.Pruefe(op.kontext());
  if (!pruefung) {
    // A manifest this patcher is too old for may still offer the newer patcher.
    if (auto angebot = kern::PatcherAngebot(pruefung.error())) {
      return {Antwortdaten().objekt("patcher_update", *angebot), pruefung.error()};
    }
    return pruefung.error();
  }
  Antwortdaten d;
  d.objekt("pruefung", *pruefung)
      .texte("hinweise", pruefung->Hinweise)
      .text("installiert", lauf.Installiert())
      .wahrheit("sicherung", kern::HatSicherung(lauf.Parameter().Ordner));
  if (pruefung->PatcherUpdate) d.objekt("patcher_update", *pruefung->PatcherUpdate);
  return d;
}

Ausgang spielen(const Steuerung& s, Abbruch&, const kern::Kontext&, kern::Lauf& lauf) {
  return {Antwortdaten(), kern::StarteSpiel(lauf.Parameter().Ordner, s.P.Starter).fehler()};
}

Ausgang aktualisieren(const Steuerung& s, Abbruch& abbruch, const kern::Kontext& ctx, kern::Lauf& lauf) {
  // Check-only mode refuses before any operation is opened or anything is downloaded.
  if (s.Parameter.NurPruefen) return kern::Fehler::neu(std::string(NurPruefenText));
  Operation op = abbruch.beginne(ctx);
  // The run asks this operation for the go-ahead before it replaces files.
  lauf.SetzeVorDemErsetzen(abbruch.vorDemErsetzen(op.kontext()));
  const kern::Aktualisierung a = lauf.Aktualisiere(op.kontext());
  const std::string& ordner = lauf.Parameter().Ordner;

  Antwortdaten d;
  // A failed update still reports the backup state, and reports its report only when the run
  // produced one.
  if (a.Fehler) {
    d.wahrheit("sicherung", kern::HatSicherung(ordner));
    if (a.Bericht) d.objekt("bericht", *a.Bericht);
    if (auto angebot = kern::PatcherAngebot(a.Fehler)) d.objekt("patcher_update", *angebot);
    return {std::move(d), a.Fehler};
  }
  // A successful run always reports the check it ended with.
  const auto& pruefung = a.Bericht->Pruefung;
  d.objekt("bericht", *a.Bericht)
      .texte("hinweise", a.Bericht->Hinweise)
      .text("installiert", a.Installiert)
      .wahrheit("sicherung", kern::HatSicherung(ordner));
  if (pruefung && pruefung->PatcherUpdate) d.objekt("patcher_update", *pruefung->PatcherUpdate);
  // Files were changed, so failing to record the installed state becomes a note while the reply
  // stays OK.
  if (a.NichtGemerkt) {
    d.text("hinweis", "Der installierte Stand konnte nicht gemerkt werden: " + a.NichtGemerkt.text());
  }
  return d;
}

}  // namespace kelvora::steuerung
