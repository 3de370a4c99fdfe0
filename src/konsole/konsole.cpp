/*
 * Runs one console job and turns its outcome into printed lines and an exit code. Ausfuehren
 * prints the banner and maps an error to a "FEHLER" line and Ausgangscode::Fehler. ausfuehren
 * begins a Lauf, then branches to self-update, undo, check-only or update once the folder is
 * settled. The undo, check-only and update branches share a Konsolenlauf holding the stream, the
 * request and the run. The update branch swaps the run's progress and message callbacks for a
 * progress display during the download and restores plain printing afterwards.
 */
#include "konsole/konsole.hpp"

#include "konsole/selbstupdate.hpp"

#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/laeufe/lauf.hpp"
#include "kern/netz/fortschrittsanzeige.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/rueckgaengig.hpp"

namespace kelvora::konsole {

namespace {

// One console run's shared pieces: where it prints, what it was asked, the run.
struct Konsolenlauf {
  // These are references, so the Konsolenlauf must not outlive the arguments of ausfuehren; it
  // lives only inside that call.
  const kern::Kontext& Ctx;
  const konsole::Auftrag& Auftrag;
  const konsole::Hilfen& Hilfen;
  std::ostream& Aus;
  kern::Lauf Lauf;
};

// Saving the settings is never an error of the run: a failure becomes a note.
void zeigeNichtGemerkt(std::ostream& aus, const kern::Fehler& nichtGemerkt,
                       kern::Muster<kern::Fehler> hinweis) {
  // An empty error prints nothing.
  if (nichtGemerkt) aus << kern::format_detail::formatiereMit(hinweis.Text, nichtGemerkt);
}

kern::Resultat<kern::Ausgangscode> rueckgaengig(Konsolenlauf& l) {
  const kern::Rueckgabe r = l.Lauf.Rueckgaengig();
  druckeErgebnis(l.Aus, r.Ergebnis);
  zeigeNichtGemerkt(l.Aus, r.NichtGemerkt, "Hinweis: Einstellungen konnten nicht aktualisiert werden: %v\n");
  // The restored and removed files were already printed above, so a partial undo still shows what
  // changed before the error returns.
  if (r.Fehler) return r.Fehler;
  // "Fertig" is claimed only when something was actually restored or removed.
  const bool etwas = !r.Ergebnis.Wiederhergest.empty() || !r.Ergebnis.Entfernt.empty();
  l.Aus << (etwas ? "Fertig: Stand vor dem Patcher wiederhergestellt.\n"
                  : "Nichts rückgängig zu machen: keine Sicherung des Patchers gefunden.\n");
  return kern::Ausgangscode::Fertig;
}

kern::Resultat<kern::Ausgangscode> nurPruefen(Konsolenlauf& l) {
  kern::Resultat<kern::Pruefung> p = l.Lauf.Pruefe(l.Ctx);
  if (!p) {
    // An offer of a newer patcher carried by the error is still printed before the error returns.
    druckeAngebot(l.Aus, kern::PatcherAngebot(p.error()));
    return p.error();
  }
  druckePruefung(l.Aus, *p, l.Lauf.Installiert());
  druckeAngebot(l.Aus, p->PatcherUpdate);
  // A pending update gets its own exit code, distinct from Fertig.
  if (p->UpdateNoetig) {
    l.Aus << "Ergebnis: Update verfügbar (nur geprüft, nichts geändert).\n";
    return kern::Ausgangscode::UpdateVerfuegbar;
  }
  l.Aus << "Ergebnis: alle Dateien aktuell.\n";
  return kern::Ausgangscode::Fertig;
}

kern::Resultat<kern::Ausgangscode> aktualisiere(Konsolenlauf& l) {
  // The release recorded before the run, for the check block.
  const std::string vorher = l.Lauf.Installiert();
  // On a terminal the download shows its progress; every line of the run
  // clears it first, and it is gone before the result is printed.
  kern::Fortschrittsanzeige anzeige("Download");
  l.Lauf.SetzeFortschritt(anzeige.fn());
  // The callback holds a reference to the local display, so it is replaced by a plain one before
  // anzeige goes out of scope.
  l.Lauf.SetzeMeldung([&anzeige, &aus = l.Aus](const std::string& m) {
    anzeige.raeume();
    aus << m << '\n' << std::flush;
  });
  const kern::Aktualisierung a = l.Lauf.Aktualisiere(l.Ctx);
  // The display is cleared before the report, so the report's lines do not mix with progress
  // output.
  anzeige.raeume();
  l.Lauf.SetzeFortschritt({});
  l.Lauf.SetzeMeldung([&aus = l.Aus](const std::string& m) { aus << m << '\n' << std::flush; });
  const std::optional<kern::Bericht>& bericht = a.Bericht;
  // The check block appears only when nothing was changed, labelled with the release recorded
  // before the run.
  if (bericht && bericht->Pruefung && !bericht->Geaendert) druckePruefung(l.Aus, *bericht->Pruefung, vorher);
  if (bericht) {
    druckeErgebnis(l.Aus, bericht->Ergebnis);
    if (bericht->Pruefung) druckeAngebot(l.Aus, bericht->Pruefung->PatcherUpdate);
  }
  if (a.Fehler) {
    druckeAngebot(l.Aus, kern::PatcherAngebot(a.Fehler));
    return a.Fehler;
  }
  l.Aus << (bericht->Geaendert ? kern::format("Fertig: Stand %s installiert.\n", a.Installiert)
                               : kern::format("Alle Dateien sind aktuell (Stand %s).\n", a.Installiert));
  zeigeNichtGemerkt(l.Aus, a.NichtGemerkt, "Hinweis: Stand konnte nicht gemerkt werden: %v\n");
  // The game starts only when it was requested; otherwise the run ends here.
  if (!l.Auftrag.Spielen) return kern::Ausgangscode::Fertig;
  KELVORA_PRUEFE(kern::StarteSpiel(l.Lauf.Parameter().Ordner, l.Hilfen.Starter));
  l.Aus << "Orvandel wird gestartet (ovgame.exe patchme).\n";
  return kern::Ausgangscode::Fertig;
}

}  // namespace

int Ausfuehren(const kern::Kontext& ctx, const Auftrag& a, const Hilfen& h, std::ostream& aus) {
  aus << kern::format("Kelvora-Patcher %s – deutsche Clientdateien für Kelvora Revidur\n",
                      kern::PatcherVersion);
  const kern::Resultat<kern::Ausgangscode> code = ausfuehren(ctx, a, h, aus);
  if (!code) aus << kern::format("FEHLER: %v\n", code.error());
  aus << std::flush;
  // A missing code, meaning an error, becomes the number for Ausgangscode::Fehler.
  return kern::alsZahl(code ? *code : kern::Ausgangscode::Fehler);
}

kern::Resultat<kern::Ausgangscode> ausfuehren(const kern::Kontext& ctx, const Auftrag& a, const Hilfen& h,
                                              std::ostream& aus) {
  kern::Ablauf parameter(a.Lauf);
  parameter.Lader = h.Lader;
  // Each message is flushed at once, so lines appear while the run is still working.
  parameter.Meldung = [&aus](const std::string& m) { aus << m << '\n' << std::flush; };
  // If the run cannot begin, nothing else happens. A self-update needs no client folder and
  // branches off before one is looked for.
  Konsolenlauf l{ctx, a, h, aus, KELVORA_TRY(kern::Lauf::Beginne(std::move(parameter)))};
  if (a.SelbstUpdate) return selbstUpdate(ctx, l.Lauf, h, aus);

  std::string ordner = l.Lauf.Parameter().Ordner;
  // A check only reports, so it never stops to ask.
  if (ordner.empty() && h.OrdnerWaehlen && !a.Lauf.NurPruefen) ordner = KELVORA_TRY(h.OrdnerWaehlen());
  if (ordner.empty()) return kern::Fehler::neu("kein Orvandel-Ordner bekannt; bitte mit --ordner angeben");
  // A failure to remember the folder only becomes a note; any other error from NimmOrdner ends the
  // run.
  zeigeNichtGemerkt(aus, KELVORA_TRY(l.Lauf.NimmOrdner(ordner, !a.Lauf.NurPruefen)).NichtGemerkt,
                    "Hinweis: Ordner konnte nicht gemerkt werden: %v\n");
  aus << kern::format("Ordner:   %s\n", kern::anzeigbar(ordner));
  // Undo ends here, before the manifest line is printed.
  if (a.Rueckgaengig) return rueckgaengig(l);

  aus << kern::format("Manifest: %s\n", kern::anzeigbar(l.Lauf.Parameter().ManifestURL)) << std::flush;
  return a.Lauf.NurPruefen ? nurPruefen(l) : aktualisiere(l);
}

}  // namespace kelvora::konsole
