#include "kern/laeufe/pruefen.hpp"

#include "kelvora/konstanten.hpp"
#include "kern/laeufe/hinweise.hpp"
#include "kern/laeufe/lauf.hpp"
#include "kern/laeufe/manifest_stand.hpp"
#include "kern/netz/manifest_laden.hpp"
#include "kern/spielordner/dateien.hpp"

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
std::string neuGesperrterHaupt(const Ablauf& a, const Rolle& rolle, const Konfig& konfig) {
  if (rolle != RolleReserve) return "";
  Resultat<Schluesselbund> bund = a.lader().schluessel();
  if (!bund) return "";
  std::string id = bund->IDs().first;
  return konfig.HauptGesperrt(id) ? "" : id;
}

}  // namespace

Resultat<Pruefung> pruefe(Lauf& lauf, const Kontext& ctx) {
  const Ablauf& a = lauf.Parameter();
  KELVORA_PRUEFE(PruefeOrdner(a.Ordner));
  GesperrteLadung ladung = ladeManifestMitSperre(lauf, ctx);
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

GesperrteLadung ladeManifestMitSperre(Lauf& lauf, const Kontext& ctx) {
  const Ablauf& a = lauf.Parameter();
  if (a.KonfigPfad.empty()) {
    return {{},
            "",
            "",
            Fehler::neu("interner Fehler: keine Einstellungsdatei für die Schlüsselsperre angegeben")};
  }
  Resultat<const Konfig*> konfig = lauf.einstellungen();
  if (!konfig) return {{}, "", "", konfig.error()};

  Manifestladung ladung = a.ladeManifest(ctx, (*konfig)->GesperrteHaupt);
  // A manifest dated too far ahead is refused before anything of it is
  // remembered, the key that signed it included.
  if (const std::optional<std::string> erstellt = verifiziertErstellt(ladung)) {
    if (Status s = pruefeVorlauf(a.url(), *erstellt, a.jetzt()); !s)
      return {{}, "", std::move(ladung.Rolle), s.error()};
  }
  // A manifest that verified with the reserve key blocks the main key even
  // when it is refused afterwards, for instance for demanding a newer patcher.
  // The block comes first: from then on the times the main key vouched for
  // no longer count, so the rescue is not held against them.
  std::string hinweis = lauf.sperreHaupt(neuGesperrterHaupt(a, ladung.Rolle, **konfig));
  if (const std::optional<std::string> erstellt = verifiziertErstellt(ladung)) {
    if (Status s = pruefeManifestStand(**konfig, a.url(), *erstellt); !s) ladung.Fehler = s.error();
  }
  if (!ladung.Fehler) return {std::move(ladung.Manifest), std::move(hinweis), std::move(ladung.Rolle), {}};
  Fehler f = ladung.Fehler;
  if (!hinweis.empty()) f = fehler("%w\n%s", f, hinweis);
  return {{}, "", std::move(ladung.Rolle), std::move(f)};
}

}  // namespace kelvora::kern
