/*
 * Implements the run: Beginne reads the settings once, and checks, updates, undo and manifest
 * loading are passed to the free functions, with the Laufeinstellungen copy collecting the
 * changes. NimmOrdner saves at once, NimmAn saves right after remembering the manifest time, and
 * Aktualisiere and Rueckgaengig each save once at their end.
 */
#include "kern/laeufe/lauf.hpp"

#include "kern/grundlagen/format.hpp"
#include "kern/laeufe/aktualisieren.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/rueckgaengig.hpp"

namespace kelvora::kern {

namespace {

// "„a“" or "„a“, „b“".
std::string felderText(const std::vector<std::string>& felder) {
  // An empty list gives an empty text.
  std::string text;
  for (const std::string& feld : felder) {
    if (!text.empty()) text += ", ";
    text += "„" + feld + "“";
  }
  return text;
}

}  // namespace

Resultat<Lauf> Lauf::Beginne(Ablauf a) {
  std::vector<std::string> ungelesen;
  Resultat<Laufeinstellungen> e = Laufeinstellungen::Lies(a.KonfigPfad, ungelesen);
  if (!e) return fehler("Einstellungen nicht lesbar: %w", e.error());
  if (!ungelesen.empty()) {
    a.melde(
        "Hinweis: In der Einstellungsdatei %s ist %s nicht lesbar und wird übergangen; die übrigen "
        "Einstellungen gelten.",
        anzeigbar(a.KonfigPfad), felderText(ungelesen));
  }
  // A folder given in the parameters wins over the remembered one; the settings are not changed by
  // this.
  if (a.Ordner.empty()) a.Ordner = e->Stand().Ordner;
  return Lauf(std::move(a), std::move(*e));
}

std::string Lauf::Installiert() const { return Einstellungen().InstalliertIn(ablauf_.Ordner); }

Resultat<Ordnerwahl> Lauf::NimmOrdner(std::string ordner, bool merken) {
  KELVORA_PRUEFE(PruefeOrdner(ordner));
  ablauf_.Ordner = ordner;
  // Not asking to remember, or choosing the folder already remembered, saves nothing and reports
  // no save error.
  if (!merken || ordner == Einstellungen().Ordner) return Ordnerwahl{};
  einstellungen_.MerkeOrdner(std::move(ordner));
  // A failed save still leaves the folder taken for the run, and the change stays pending in the
  // copy for a later save; only Ordnerwahl carries the error.
  return Ordnerwahl{einstellungen_.Speichere().fehler()};
}

void Lauf::SetzeVorDemErsetzen(std::function<bool()> frage) { ablauf_.VorDemErsetzen = std::move(frage); }

void Lauf::SetzeMeldung(std::function<void(const std::string&)> meldung) {
  ablauf_.Meldung = std::move(meldung);
}

void Lauf::SetzeFortschritt(FortschrittFn fortschritt) { ablauf_.Fortschritt = std::move(fortschritt); }

Resultat<Pruefung> Lauf::Pruefe(const Kontext& ctx) { return pruefe(ablauf_, einstellungen_, ctx); }

Aktualisierung Lauf::Aktualisiere(const Kontext& ctx) {
  Aktualisierung a = aktualisiere(ablauf_, einstellungen_, ctx);
  // On failure nothing is recorded or saved here.
  if (a.Fehler) return a;
  // Without an error the run always reports the check it ended with.
  a.Installiert = a.Bericht->Pruefung->Manifest.Release;
  // The release is recorded only when it differs; Speichere still writes a manifest time that
  // aktualisiere remembered.
  if (Installiert() != a.Installiert) einstellungen_.MerkeInstallation(a.Installiert, ablauf_.Ordner);
  // One save for the release and the manifest time; its note names the release.
  if (Status s = einstellungen_.Speichere(); !s) a.NichtGemerkt = s.error();
  return a;
}

Rueckgabe Lauf::Rueckgaengig() {
  auto [ergebnis, fehler] = kern::Rueckgaengig(ablauf_.Ordner);
  Rueckgabe r{std::move(ergebnis), std::move(fehler), {}};
  // The recorded release is gone as soon as one file went back, even when a
  // later one failed.
  if (r.Ergebnis.Wiederhergest.empty() && r.Ergebnis.Entfernt.empty()) return r;
  // Only this folder's record is cleared; a save error is reported beside what went back.
  einstellungen_.VergissInstallation(ablauf_.Ordner);
  if (Status s = einstellungen_.Speichere(); !s) r.NichtGemerkt = s.error();
  return r;
}

GesperrteLadung Lauf::LadeManifest(const Kontext& ctx) {
  return ladeManifestMitSperre(ablauf_, einstellungen_, ctx);
}

void Lauf::NimmAn(const Manifest& m, Rolle rolle) {
  merkeStand(ablauf_, einstellungen_, m, rolle);
  // NimmAn returns nothing, so a failed save only becomes a message; the time stays pending in the
  // copy for the next save.
  if (Status s = einstellungen_.Speichere(); !s) {
    ablauf_.melde(
        "Hinweis: Dass diese Veröffentlichung angenommen wurde, konnte nicht gespeichert werden: %v",
        s.error());
  }
}

}  // namespace kelvora::kern
