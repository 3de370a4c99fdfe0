// The commands that run the update core on the remembered client folder:
// check, update and game start.
#include "kelvora/konstanten.hpp"
#include "kern/echtheit/manifest.hpp"
#include "kern/laeufe/ablauf.hpp"
#include "kern/spielordner/installieren.hpp"
#include "steuerung/intern.hpp"
#include "steuerung/meldungen.hpp"

namespace kelvora::steuerung {

kern::Ablauf Steuerung::ablauf(const kern::Konfig& k) const {
  kern::Ablauf a;
  a.Ordner = k.Ordner;
  a.ManifestURL = ManifestURL.empty() ? std::string(kern::StandardManifestURL) : ManifestURL;
  a.Lader = std::make_shared<const kern::Lader>(Lader);
  a.KonfigPfad = KonfigPfad;
  a.Meldung = meldungAn(Fortschritt);
  a.Fortschritt = gedrosseltAn(Fortschritt);
  return a;
}

Steuerung::Ausgang Steuerung::pruefen(const kern::Kontext& ctx, kern::Konfig k) {
  Operation op = beginne(ctx);
  auto pruefung = ablauf(k).Pruefe(op.kontext());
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
      .text("installiert", k.InstalliertIn(k.Ordner))
      .wahrheit("sicherung", kern::HatSicherung(k.Ordner));
  if (pruefung->PatcherUpdate) d.objekt("patcher_update", *pruefung->PatcherUpdate);
  return d;
}

Steuerung::Ausgang Steuerung::spielen(const kern::Kontext&, kern::Konfig k) {
  return {Antwortdaten(), kern::StarteSpiel(k.Ordner, P.Starter).fehler()};
}

Steuerung::Ausgang Steuerung::aktualisieren(const kern::Kontext& ctx, kern::Konfig k) {
  if (NurPruefen) return kern::Fehler::neu(std::string(NurPruefenText));
  Operation op = beginne(ctx);
  kern::Ablauf a = ablauf(k);
  a.VorDemErsetzen = vorDemErsetzen(op.kontext());
  auto [bericht, fehler] = a.Aktualisiere(op.kontext());

  Antwortdaten d;
  if (fehler) {
    d.wahrheit("sicherung", kern::HatSicherung(k.Ordner));
    if (bericht) d.objekt("bericht", *bericht);
    if (auto angebot = kern::PatcherAngebot(fehler)) d.objekt("patcher_update", *angebot);
    return {std::move(d), fehler};
  }
  // A successful run always reports the check it ended with.
  const auto& pruefung = bericht->Pruefung;
  const std::string release = pruefung ? pruefung->Manifest.Release : "";
  d.objekt("bericht", *bericht)
      .texte("hinweise", bericht->Hinweise)
      .text("installiert", release)
      .wahrheit("sicherung", kern::HatSicherung(k.Ordner));
  if (pruefung && pruefung->PatcherUpdate) d.objekt("patcher_update", *pruefung->PatcherUpdate);

  if (k.Installiert != release || k.InstOrdner != k.Ordner) {
    k.Installiert = release;
    k.InstOrdner = k.Ordner;
    if (auto gespeichert = k.Speichere(KonfigPfad); !gespeichert) {
      d.text("hinweis", "Der installierte Stand konnte nicht gemerkt werden: " + gespeichert.error().text());
    }
  }
  return d;
}

}  // namespace kelvora::steuerung
