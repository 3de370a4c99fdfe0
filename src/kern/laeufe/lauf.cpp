#include "kern/laeufe/lauf.hpp"

#include <algorithm>
#include <tuple>

#include "kern/laeufe/aktualisieren.hpp"
#include "kern/laeufe/manifest_stand.hpp"
#include "kern/laeufe/pruefen.hpp"
#include "kern/spielordner/installieren.hpp"
#include "kern/spielordner/rueckgaengig.hpp"

namespace kelvora::kern {

Lauf::Lauf(Ablauf a) : ablauf_(std::move(a)) {}

Resultat<Lauf> Lauf::Beginne(Ablauf a) {
  Lauf lauf(std::move(a));
  KELVORA_PRUEFE(lauf.einstellungen());
  if (lauf.ablauf_.Ordner.empty()) lauf.ablauf_.Ordner = lauf.konfig_->Ordner;
  return lauf;
}

std::string Lauf::Installiert() const { return konfig_->InstalliertIn(ablauf_.Ordner); }

void Lauf::SetzeOrdner(std::string ordner) { ablauf_.Ordner = std::move(ordner); }

Status Lauf::MerkeOrdner(std::string ordner) {
  KELVORA_PRUEFE(einstellungen());
  ablauf_.Ordner = ordner;
  konfig_->Ordner = std::move(ordner);
  return speichere();
}

void Lauf::SetzeVorDemErsetzen(std::function<bool()> frage) { ablauf_.VorDemErsetzen = std::move(frage); }

void Lauf::SetzeMeldung(std::function<void(const std::string&)> meldung) {
  ablauf_.Meldung = std::move(meldung);
}

void Lauf::SetzeFortschritt(FortschrittFn fortschritt) { ablauf_.Fortschritt = std::move(fortschritt); }

Resultat<Pruefung> Lauf::Pruefe(const Kontext& ctx) { return pruefe(*this, ctx); }

Aktualisierung Lauf::Aktualisiere(const Kontext& ctx) {
  Aktualisierung a;
  std::tie(a.Bericht, a.Fehler) = aktualisiere(*this, ctx);
  if (a.Fehler) return a;
  // Without an error the run always reports the check it ended with.
  a.Installiert = a.Bericht->Pruefung->Manifest.Release;
  const bool neuInstalliert = konfig_->Installiert != a.Installiert || konfig_->InstOrdner != ablauf_.Ordner;
  if (!neuInstalliert) {
    sichereStaende();
    return a;
  }
  konfig_->Installiert = a.Installiert;
  konfig_->InstOrdner = ablauf_.Ordner;
  // One save for the release and the manifest time; its note names the release.
  if (Status s = speichere(); !s) a.NichtGemerkt = s.error();
  return a;
}

Rueckgabe Lauf::Rueckgaengig() {
  Rueckgabe r;
  std::tie(r.Ergebnis, r.Fehler) = kern::Rueckgaengig(ablauf_.Ordner);
  if (Resultat<const Konfig*> gelesen = einstellungen(); !gelesen) {
    r.NichtGemerkt = gelesen.error();
    return r;
  }
  // The recorded release is gone as soon as one file went back, even when a
  // later one failed.
  if (r.Ergebnis.Wiederhergest.empty() && r.Ergebnis.Entfernt.empty()) return r;
  konfig_->Installiert.clear();
  konfig_->InstOrdner.clear();
  if (Status s = speichere(); !s) r.NichtGemerkt = s.error();
  return r;
}

Resultat<const Konfig*> Lauf::einstellungen() {
  if (!konfig_) {
    Resultat<Konfig> gelesen = LadeKonfig(ablauf_.KonfigPfad);
    if (!gelesen) return fehler("Einstellungen nicht lesbar: %w", gelesen.error());
    konfig_ = std::move(*gelesen);
  }
  return &*konfig_;
}

std::string Lauf::sperreHaupt(const std::string& id) {
  if (id.empty()) return "";
  // In memory first: whatever the disk says, this run no longer counts the
  // times the main key vouched for.
  konfig_->GesperrteHaupt.push_back(id);
  std::sort(konfig_->GesperrteHaupt.begin(), konfig_->GesperrteHaupt.end());
  const Status gespeichert = speichere();
  if (gespeichert) return "";

  const std::string markierung = SperrMarkierung(ablauf_.KonfigPfad, id);
  const Resultat<bool> da = existiert(markierung);
  if (da && *da) {
    return format(
        "Hinweis: Das Manifest ist mit dem Reserveschlüssel signiert. Die Sperre des Hauptschlüssels gilt "
        "über die Markierung %s; Einstellungsdatei nicht aktualisiert: %v",
        anzeigbar(markierung), gespeichert.error());
  }
  return format(
      "Hinweis: Das Manifest ist mit dem Reserveschlüssel signiert. Dass der Hauptschlüssel ab jetzt "
      "abgelehnt wird, konnte nicht gespeichert werden: %v",
      gespeichert.error());
}

void Lauf::merkeStand(const Manifest& m, const Rolle& rolle) {
  Resultat<Schluesselbund> bund = ablauf_.lader().schluessel();
  if (!bund) return;  // then nothing verified, and nothing is remembered
  const auto [haupt, reserve] = bund->IDs();
  const std::string& schluessel = rolle == RolleReserve ? reserve : haupt;
  const std::string zeit = merkbareZeit(m.Created, ablauf_.jetzt());
  if (konfig_->MerkeStand(ablauf_.url(), zeit, schluessel)) {
    gemerkt_.insert_or_assign(ablauf_.url(), ManifestStand{zeit, schluessel});
  }
}

void Lauf::sichereStaende() {
  if (gemerkt_.empty()) return;
  if (Status s = speichere(); !s) {
    ablauf_.melde(
        "Hinweis: Dass diese Veröffentlichung angenommen wurde, konnte nicht gespeichert werden: %v",
        s.error());
  }
}

Status Lauf::speichere() const {
  Konfig k = *konfig_;
  k.ManifestStaende = gemerkt_;
  return k.Speichere(ablauf_.KonfigPfad);
}

}  // namespace kelvora::kern
