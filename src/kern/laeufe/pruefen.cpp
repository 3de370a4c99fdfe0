#include "kern/laeufe/pruefen.hpp"

#include "kelvora/konstanten.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/laeufe/hinweise.hpp"
#include "kern/laeufe/manifest_stand.hpp"
#include "kern/netz/manifest_laden.hpp"
#include "kern/spielordner/dateien.hpp"
#include "kern/spielordner/installieren.hpp"

namespace kelvora::kern {

namespace {

// The `created` text of a manifest whose signature verified, also of one
// refused for demanding a newer patcher; nullopt when nothing verified.
std::optional<std::string> verifiziertErstellt(const Manifestladung& ladung) {
  if (!ladung.Fehler) return ladung.Manifest.Created;
  if (const ZuAltFehler* zuAlt = finde<ZuAltFehler>(ladung.Fehler)) return zuAlt->Erstellt;
  return std::nullopt;
}

// The main key's ID when a manifest signed by `rolle` blocks it now: the
// reserve key, with the main key not blocked yet. Else "".
std::string neuGesperrterHaupt(const Ablauf& a, Rolle rolle, const Konfig& konfig) {
  if (rolle != Rolle::Reserve) return "";
  Resultat<Schluesselbund> bund = a.lader().schluessel();
  if (!bund) return "";
  std::string id = bund->IDs().first;
  return konfig.HauptGesperrt(id) ? "" : id;
}

// Blocks the main key `id` and saves at once, since the block must hold even
// if the run goes no further; the note says what could not be saved (empty
// when there is nothing to say).
std::string sperreHaupt(Laufeinstellungen& e, const std::string& id) {
  if (id.empty()) return "";
  // In the run's copy first: whatever the disk says, this run no longer counts
  // the times the main key vouched for.
  e.SperreHaupt(id);
  const Status gespeichert = e.Speichere();
  if (gespeichert) return "";

  const std::string markierung = SperrMarkierung(e.Pfad(), id);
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

}  // namespace

Resultat<Pruefung> pruefe(const Ablauf& a, Laufeinstellungen& e, const Kontext& ctx) {
  KELVORA_PRUEFE(PruefeOrdner(a.Ordner));
  GesperrteLadung ladung = ladeManifestMitSperre(a, e, ctx);
  if (ladung.Fehler) return ladung.Fehler;

  Pruefung p;
  if (!ladung.Hinweis.empty()) p.Hinweise.push_back(ladung.Hinweis);
  p.Dateien = KELVORA_TRY(PruefeDateien(a.Ordner, ladung.Manifest));
  for (std::string& h : hinweiseVorDemErsetzen(a.Ordner, p.Dateien)) p.Hinweise.push_back(std::move(h));
  p.UpdateNoetig = BrauchtUpdate(p.Dateien);
  p.Signatur = ladung.Rolle;
  if (IstNeuer(ladung.Manifest.Angebot(), PatcherVersion)) p.PatcherUpdate = ladung.Manifest.Angebot();
  p.Manifest = std::move(ladung.Manifest);
  return p;
}

GesperrteLadung ladeManifestMitSperre(const Ablauf& a, Laufeinstellungen& e, const Kontext& ctx) {
  if (e.Pfad().empty()) {
    return {{},
            "",
            Rolle::Keine,
            Fehler::neu("interner Fehler: keine Einstellungsdatei für die Schlüsselsperre angegeben")};
  }
  Manifestladung ladung = a.ladeManifest(ctx, e.Stand().GesperrteHaupt);
  // A manifest dated too far ahead is refused before anything of it is
  // remembered, the key that signed it included.
  if (const std::optional<std::string> erstellt = verifiziertErstellt(ladung)) {
    if (Status s = pruefeVorlauf(a.ManifestURL, *erstellt, a.jetzt()); !s)
      return {{}, "", std::move(ladung.Rolle), s.error()};
  }
  // A manifest that verified with the reserve key blocks the main key even
  // when it is refused afterwards, for instance for demanding a newer patcher.
  // The block comes first: from then on the times the main key vouched for
  // no longer count, so the rescue is not held against them.
  std::string hinweis = sperreHaupt(e, neuGesperrterHaupt(a, ladung.Rolle, e.Stand()));
  if (const std::optional<std::string> erstellt = verifiziertErstellt(ladung)) {
    if (Status s = pruefeManifestStand(e.Stand(), a.ManifestURL, *erstellt); !s) ladung.Fehler = s.error();
  }
  if (!ladung.Fehler) return {std::move(ladung.Manifest), std::move(hinweis), std::move(ladung.Rolle), {}};
  Fehler f = ladung.Fehler;
  if (!hinweis.empty()) f = fehler("%w\n%s", f, hinweis);
  return {{}, "", std::move(ladung.Rolle), std::move(f)};
}

void merkeStand(const Ablauf& a, Laufeinstellungen& e, const Manifest& m, Rolle rolle) {
  Resultat<Schluesselbund> bund = a.lader().schluessel();
  if (!bund) return;  // then nothing verified, and nothing is remembered
  const auto [haupt, reserve] = bund->IDs();
  e.MerkeStand(a.ManifestURL, merkbareZeit(m.Created, a.jetzt()), rolle == Rolle::Reserve ? reserve : haupt);
}

}  // namespace kelvora::kern
