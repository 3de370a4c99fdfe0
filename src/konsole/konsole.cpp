#include "konsole/konsole.hpp"

#include "kelvora/konstanten.hpp"
#include "kern/einstellungen/konfig.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/spielordner/dateien.hpp"
#include "konsole/fortschrittsanzeige.hpp"

namespace kelvora::konsole {

namespace {

// One run's shared pieces: where it prints, what it was asked, the settings as read.
struct Lauf {
  const kern::Kontext& ctx;
  const Auftrag& auftrag;
  const Hilfen& hilfen;
  std::ostream& aus;
  kern::Konfig konfig;
  std::string ordner;
};

// Saving the settings is never an error of the run: a failure becomes a note.
void speichere(Lauf& l, kern::Muster<kern::Fehler> hinweis) {
  if (kern::Status s = l.konfig.Speichere(l.auftrag.KonfigPfad); !s) {
    l.aus << kern::format_detail::formatiereMit(hinweis.text, s.error());
  }
}

kern::Resultat<int> rueckgaengig(Lauf& l) {
  auto [ergebnis, err] = kern::Rueckgaengig(l.ordner);
  druckeErgebnis(l.aus, ergebnis);
  const bool etwas = !ergebnis.Wiederhergest.empty() || !ergebnis.Entfernt.empty();
  // Recorded before the error counts: what was put back is no longer installed.
  if (etwas) {
    l.konfig.Installiert.clear();
    l.konfig.InstOrdner.clear();
    speichere(l, "Hinweis: Einstellungen konnten nicht aktualisiert werden: %v\n");
  }
  if (err) return err;
  l.aus << (etwas ? "Fertig: Stand vor dem Patcher wiederhergestellt.\n"
                  : "Nichts rückgängig zu machen: keine Sicherung des Patchers gefunden.\n");
  return ExitOK;
}

kern::Ablauf ablaufFuer(const Lauf& l, const std::string& manifestURL) {
  kern::Ablauf a;
  a.Ordner = l.ordner;
  a.ManifestURL = manifestURL;
  a.Lader = l.hilfen.Lader;
  a.KonfigPfad = l.auftrag.KonfigPfad;
  a.Meldung = [&aus = l.aus](const std::string& m) { aus << m << '\n' << std::flush; };
  return a;
}

kern::Resultat<int> nurPruefen(Lauf& l, const kern::Ablauf& a) {
  kern::Resultat<kern::Pruefung> p = a.Pruefe(l.ctx);
  if (!p) {
    druckeAngebot(l.aus, kern::PatcherAngebot(p.error()));
    return p.error();
  }
  druckePruefung(l.aus, *p, l.konfig.InstalliertIn(l.ordner));
  druckeAngebot(l.aus, p->PatcherUpdate);
  if (p->UpdateNoetig) {
    l.aus << "Ergebnis: Update verfügbar (nur geprüft, nichts geändert).\n";
    return ExitUpdate;
  }
  l.aus << "Ergebnis: alle Dateien aktuell.\n";
  return ExitOK;
}

kern::Resultat<int> aktualisiere(Lauf& l, kern::Ablauf a) {
  // On a terminal the download shows its progress; every line of the run
  // clears it first, and it is gone before the result is printed.
  Fortschrittsanzeige anzeige("Download");
  a.Fortschritt = anzeige.fn();
  a.Meldung = [&anzeige, meldung = std::move(a.Meldung)](const std::string& m) {
    anzeige.raeume();
    meldung(m);
  };
  auto [bericht, err] = a.Aktualisiere(l.ctx);
  anzeige.raeume();
  if (bericht && bericht->Pruefung && !bericht->Geaendert) {
    druckePruefung(l.aus, *bericht->Pruefung, l.konfig.InstalliertIn(l.ordner));
  }
  if (bericht) {
    druckeErgebnis(l.aus, bericht->Ergebnis);
    if (bericht->Pruefung) druckeAngebot(l.aus, bericht->Pruefung->PatcherUpdate);
  }
  if (err) {
    druckeAngebot(l.aus, kern::PatcherAngebot(err));
    return err;
  }
  // Without an error the core always reports a check.
  const std::string release = bericht->Pruefung->Manifest.Release;
  l.aus << (bericht->Geaendert ? kern::format("Fertig: Stand %s installiert.\n", release)
                               : kern::format("Alle Dateien sind aktuell (Stand %s).\n", release));
  if (l.konfig.Installiert != release || l.konfig.InstOrdner != l.ordner) {
    l.konfig.Installiert = release;
    l.konfig.InstOrdner = l.ordner;
    speichere(l, "Hinweis: Stand konnte nicht gemerkt werden: %v\n");
  }
  if (!l.auftrag.Spielen) return ExitOK;
  KELVORA_PRUEFE(kern::StarteSpiel(l.ordner, l.hilfen.Starter));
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
  kern::Resultat<kern::Konfig> konfig = kern::LadeKonfig(a.KonfigPfad);
  if (!konfig) return kern::fehler("Einstellungen nicht lesbar: %w", konfig.error());
  if (a.SelbstUpdate) return selbstUpdate(ctx, a, h, aus);

  Lauf l{ctx, a, h, aus, std::move(*konfig), a.Ordner};
  if (l.ordner.empty()) l.ordner = l.konfig.Ordner;
  // A check only reports, so it never stops to ask.
  if (l.ordner.empty() && h.OrdnerWaehlen && !a.NurPruefen) l.ordner = KELVORA_TRY(h.OrdnerWaehlen());
  if (l.ordner.empty()) return kern::Fehler::neu("kein Orvandel-Ordner bekannt; bitte mit --ordner angeben");
  KELVORA_PRUEFE(kern::PruefeOrdner(l.ordner));
  if (l.ordner != l.konfig.Ordner && !a.NurPruefen) {
    l.konfig.Ordner = l.ordner;
    speichere(l, "Hinweis: Ordner konnte nicht gemerkt werden: %v\n");
  }
  aus << kern::format("Ordner:   %s\n", kern::anzeigbar(l.ordner));
  if (a.Rueckgaengig) return rueckgaengig(l);

  const std::string manifestURL =
      a.ManifestURL.empty() ? std::string(kern::StandardManifestURL) : a.ManifestURL;
  const kern::Ablauf ablauf = ablaufFuer(l, manifestURL);
  aus << kern::format("Manifest: %s\n", kern::anzeigbar(manifestURL)) << std::flush;
  return a.NurPruefen ? nurPruefen(l, ablauf) : aktualisiere(l, ablauf);
}

}  // namespace kelvora::konsole
