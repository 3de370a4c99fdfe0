#include "kern/laeufe/ablauf.hpp"

#include "kelvora/konstanten.hpp"
#include "kern/laeufe/manifest_stand.hpp"

namespace kelvora::kern {

namespace {

// The `created` text of a manifest whose signature verified, also of one
// refused for demanding a newer patcher; nullopt when nothing verified.
std::optional<std::string> verifiziertErstellt(const Manifestladung& ladung) {
  if (!ladung.fehler) return ladung.manifest.Created;
  if (const ZuAltFehler* zuAlt = finde<ZuAltFehler>(ladung.fehler)) return zuAlt->Erstellt;
  return std::nullopt;
}

}  // namespace

std::string Ablauf::url() const {
  return ManifestURL.empty() ? std::string(StandardManifestURL) : ManifestURL;
}

Zeitpunkt Ablauf::jetzt() const { return Uhr ? Uhr() : kern::jetzt(); }

const kern::Lader& Ablauf::lader() const {
  static const kern::Lader standard;
  return Lader ? *Lader : standard;
}

Resultat<kern::Pruefung> Ablauf::Pruefe(const Kontext& ctx) const {
  KELVORA_PRUEFE(PruefeOrdner(Ordner));
  GesperrteLadung ladung = ladeManifestMitSperre(ctx);
  if (ladung.fehler) return ladung.fehler;

  kern::Pruefung p;
  if (!ladung.hinweis.empty()) p.Hinweise.push_back(ladung.hinweis);
  p.Dateien = KELVORA_TRY(PruefeDateien(Ordner, ladung.manifest));
  for (std::string& h : hinweiseVorDemErsetzen(Ordner, p.Dateien)) p.Hinweise.push_back(std::move(h));
  p.UpdateNoetig = BrauchtUpdate(p.Dateien);
  p.Signatur = ladung.rolle;
  if (IstNeuer(ladung.manifest.Angebot(), PatcherVersion)) p.PatcherUpdate = ladung.manifest.Angebot();
  p.Manifest = std::move(ladung.manifest);
  return p;
}

GesperrteLadung Ablauf::ladeManifestMitSperre(const Kontext& ctx) const {
  if (KonfigPfad.empty()) {
    return {{},
            "",
            "",
            Fehler::neu("interner Fehler: keine Einstellungsdatei für die Schlüsselsperre angegeben")};
  }
  Resultat<Konfig> konfig = LadeKonfig(KonfigPfad);
  if (!konfig) return {{}, "", "", fehler("Einstellungen nicht lesbar: %w", konfig.error())};

  Manifestladung ladung = ladeManifest(ctx, konfig->GesperrteHaupt);
  const std::string hauptID = neuGesperrterHaupt(ladung.rolle, *konfig);
  // Blocking the main key forgets the times it vouched for, so the first
  // reserve-key manifest is not held against them.
  if (const std::optional<std::string> erstellt = verifiziertErstellt(ladung); erstellt && hauptID.empty()) {
    if (Status s = pruefeManifestStand(*konfig, url(), *erstellt); !s) ladung.fehler = s.error();
  }
  // A manifest that verified with the reserve key blocks the main key even
  // when it was refused afterwards, for instance for demanding a newer patcher.
  std::string hinweis = merkeReserve(hauptID);
  if (!ladung.fehler) return {std::move(ladung.manifest), std::move(hinweis), std::move(ladung.rolle), {}};
  Fehler f = ladung.fehler;
  if (!hinweis.empty()) f = fehler("%w\n%s", f, hinweis);
  return {{}, "", std::move(ladung.rolle), std::move(f)};
}

Manifestladung Ablauf::ladeManifest(const Kontext& ctx, std::span<const std::string> gesperrt) const {
  const std::string adresse = url();
  Manifestladung ladung = lader().LadeManifest(ctx, adresse, gesperrt);
  // A signature that does not fit may come from a release being published
  // just now (manifest and signature from different moments): load once more.
  if (ladung.fehler && ist(ladung.fehler, ErrSignatur) && !ctx.beendet()) {
    melde("%v; Manifest und Signatur werden neu geladen.", ladung.fehler);
    ladung = lader().LadeManifest(ctx, adresse, gesperrt);
  }
  if (ladung.fehler && ctx.beendet()) {
    return {{}, std::move(ladung.rolle), fehler("%w. Es wurde nichts geändert", ErrAbgebrochen)};
  }
  if (ladung.fehler && ist(ladung.fehler, ErrSignatur)) {
    return {
        {},
        "",
        fehler("%w. Aus Sicherheitsgründen wurde nichts geändert. Bitte später erneut versuchen; bleibt der "
               "Fehler, im Discord melden",
               ladung.fehler)};
  }
  return ladung;
}

std::string Ablauf::neuGesperrterHaupt(const Rolle& rolle, const Konfig& konfig) const {
  if (rolle != RolleReserve) return "";
  Resultat<Schluesselbund> bund = lader().schluessel();
  if (!bund) return "";
  std::string id = bund->IDs().first;
  return konfig.HauptGesperrt(id) ? "" : id;
}

std::string Ablauf::merkeReserve(const std::string& id) const {
  if (id.empty()) return "";
  const Status gespeichert = SperreHauptschluessel(KonfigPfad, id);
  if (gespeichert) return "";

  const std::string markierung = SperrMarkierung(KonfigPfad, id);
  const Resultat<bool> da = existiert(markierung);
  if (da && *da) {
    return format(
        "Hinweis: Das Manifest ist mit dem Reserveschlüssel signiert. Die Sperre des Hauptschlüssels gilt "
        "über die "
        "Markierung %s; Einstellungsdatei nicht aktualisiert: %v",
        markierung, gespeichert.error());
  }
  return format(
      "Hinweis: Das Manifest ist mit dem Reserveschlüssel signiert. Dass der Hauptschlüssel ab jetzt "
      "abgelehnt "
      "wird, konnte nicht gespeichert werden: %v",
      gespeichert.error());
}

}  // namespace kelvora::kern
