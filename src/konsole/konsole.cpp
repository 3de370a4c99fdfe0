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
  const kern::Kontext& ctx;
  const Auftrag& auftrag;
  const Hilfen& hilfen;
  std::ostream& aus;
  kern::Lauf lauf;
};

// Saving the settings is never an error of the run: a failure becomes a note.
void zeigeNichtGemerkt(std::ostream& aus, const kern::Fehler& nichtGemerkt,
                       kern::Muster<kern::Fehler> hinweis) {
  if (nichtGemerkt) aus << kern::format_detail::formatiereMit(hinweis.Text, nichtGemerkt);
}

kern::Resultat<int> rueckgaengig(Konsolenlauf& l) {
  const kern::Rueckgabe r = l.lauf.Rueckgaengig();
  druckeErgebnis(l.aus, r.Ergebnis);
  zeigeNichtGemerkt(l.aus, r.NichtGemerkt, "Hinweis: Einstellungen konnten nicht aktualisiert werden: %v\n");
  if (r.Fehler) return r.Fehler;
  const bool etwas = !r.Ergebnis.Wiederhergest.empty() || !r.Ergebnis.Entfernt.empty();
  l.aus << (etwas ? "Fertig: Stand vor dem Patcher wiederhergestellt.\n"
                  : "Nichts rückgängig zu machen: keine Sicherung des Patchers gefunden.\n");
  return ExitOK;
}

kern::Resultat<int> nurPruefen(Konsolenlauf& l) {
  kern::Resultat<kern::Pruefung> p = l.lauf.Pruefe(l.ctx);
  if (!p) {
    druckeAngebot(l.aus, kern::PatcherAngebot(p.error()));
    return p.error();
  }
  druckePruefung(l.aus, *p, l.lauf.Installiert());
  druckeAngebot(l.aus, p->PatcherUpdate);
  if (p->UpdateNoetig) {
    l.aus << "Ergebnis: Update verfügbar (nur geprüft, nichts geändert).\n";
    return ExitUpdate;
  }
  l.aus << "Ergebnis: alle Dateien aktuell.\n";
  return ExitOK;
}

kern::Resultat<int> aktualisiere(Konsolenlauf& l) {
  // The release recorded before the run, for the check block.
  const std::string vorher = l.lauf.Installiert();
  // On a terminal the download shows its progress; every line of the run
  // clears it first, and it is gone before the result is printed.
  kern::Fortschrittsanzeige anzeige("Download");
  l.lauf.SetzeFortschritt(anzeige.fn());
  l.lauf.SetzeMeldung([&anzeige, &aus = l.aus](const std::string& m) {
    anzeige.raeume();
    aus << m << '\n' << std::flush;
  });
  const kern::Aktualisierung a = l.lauf.Aktualisiere(l.ctx);
  anzeige.raeume();
  l.lauf.SetzeFortschritt({});
  l.lauf.SetzeMeldung([&aus = l.aus](const std::string& m) { aus << m << '\n' << std::flush; });
  const std::optional<kern::Bericht>& bericht = a.Bericht;
  if (bericht && bericht->Pruefung && !bericht->Geaendert) druckePruefung(l.aus, *bericht->Pruefung, vorher);
  if (bericht) {
    druckeErgebnis(l.aus, bericht->Ergebnis);
    if (bericht->Pruefung) druckeAngebot(l.aus, bericht->Pruefung->PatcherUpdate);
  }
  if (a.Fehler) {
    druckeAngebot(l.aus, kern::PatcherAngebot(a.Fehler));
    return a.Fehler;
  }
  l.aus << (bericht->Geaendert ? kern::format("Fertig: Stand %s installiert.\n", a.Installiert)
                               : kern::format("Alle Dateien sind aktuell (Stand %s).\n", a.Installiert));
  zeigeNichtGemerkt(l.aus, a.NichtGemerkt, "Hinweis: Stand konnte nicht gemerkt werden: %v\n");
  if (!l.auftrag.Spielen) return ExitOK;
  KELVORA_PRUEFE(kern::StarteSpiel(l.lauf.Parameter().Ordner, l.hilfen.Starter));
  l.aus << "Orvandel wird gestartet (ovgame.exe patchme).\n";
  return ExitOK;
}

}  // namespace

int Ausfuehren(const kern::Kontext& ctx, const Auftrag& a, const Hilfen& h, std::ostream& aus) {
  aus << kern::format("Kelvora-Patcher %s – deutsche Clientdateien für Kelvora Revidur\n",
                      kern::PatcherVersion);
  const kern::Resultat<int> code = ausfuehren(ctx, a, h, aus);
  if (!code) aus << kern::format("FEHLER: %v\n", code.error());
  aus << std::flush;
  return code ? *code : ExitFehler;
}

kern::Resultat<int> ausfuehren(const kern::Kontext& ctx, const Auftrag& a, const Hilfen& h,
                               std::ostream& aus) {
  kern::Ablauf parameter;
  parameter.Ordner = a.Ordner;
  parameter.ManifestURL = a.ManifestURL;
  parameter.Lader = h.Lader;
  parameter.KonfigPfad = a.KonfigPfad;
  parameter.Meldung = [&aus](const std::string& m) { aus << m << '\n' << std::flush; };
  Konsolenlauf l{ctx, a, h, aus, KELVORA_TRY(kern::Lauf::Beginne(std::move(parameter)))};
  if (a.SelbstUpdate) return selbstUpdate(ctx, l.lauf, h, aus);

  const std::string gemerkt = l.lauf.Einstellungen().Ordner;
  std::string ordner = l.lauf.Parameter().Ordner;
  // A check only reports, so it never stops to ask.
  if (ordner.empty() && h.OrdnerWaehlen && !a.NurPruefen) ordner = KELVORA_TRY(h.OrdnerWaehlen());
  if (ordner.empty()) return kern::Fehler::neu("kein Orvandel-Ordner bekannt; bitte mit --ordner angeben");
  KELVORA_PRUEFE(kern::PruefeOrdner(ordner));
  if (ordner != gemerkt && !a.NurPruefen) {
    zeigeNichtGemerkt(aus, l.lauf.MerkeOrdner(ordner).fehler(),
                      "Hinweis: Ordner konnte nicht gemerkt werden: %v\n");
  } else {
    l.lauf.SetzeOrdner(ordner);
  }
  aus << kern::format("Ordner:   %s\n", kern::anzeigbar(ordner));
  if (a.Rueckgaengig) return rueckgaengig(l);

  aus << kern::format("Manifest: %s\n", kern::anzeigbar(l.lauf.Parameter().url())) << std::flush;
  return a.NurPruefen ? nurPruefen(l) : aktualisiere(l);
}

}  // namespace kelvora::konsole
