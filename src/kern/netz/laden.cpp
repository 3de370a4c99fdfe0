#include "kern/netz/laden.hpp"

#include <algorithm>
#include <vector>

#include "kern/grundlagen/aufschub.hpp"
#include "kern/grundlagen/format.hpp"
#include "kern/grundlagen/sha256.hpp"
#include "kern/netz/fortsetzbarer_download.hpp"
#include "kern/netz/leerlaufwaechter.hpp"
#include "kern/netz/netzursache.hpp"
#include "kern/netz/oeffnen.hpp"
#include "kern/netz/schreibziel.hpp"

namespace kelvora::kern {

namespace {

// Large files stream through one buffer of this size.
constexpr std::size_t LesePuffer = 65536;

}  // namespace

Fehler statusFehler(StatusFehler s) {
  // The reason phrase is the server's to choose, escape sequences included.
  std::string text =
      s.Adresse + " antwortet mit " + anzeigbar(s.Status) + statusHinweis(s.Code, s.WiederholenNach);
  return Fehler::mitDaten(std::move(text), std::move(s));
}

bool fehlt(const Fehler& err) {
  if (istNichtGefunden(err)) return true;
  const auto* status = finde<StatusFehler>(err);
  return status != nullptr && status->Code == 404;
}

std::chrono::nanoseconds Lader::leerlauf() const {
  return Leerlauf > Leerlauf.zero() ? Leerlauf : StandardLeerlauf;
}

std::chrono::nanoseconds Lader::gesamt() const { return Gesamt > Gesamt.zero() ? Gesamt : StandardGesamt; }

Resultat<Schluesselbund> Lader::schluessel() const {
  if (Schluessel) return *Schluessel;
  return EingebauterSchluesselbund();
}

HttpKlient Lader::klient() const { return HTTP ? *HTTP : HttpKlient{}; }

Resultat<std::string> Lader::ladeKlein(const Kontext& ctx, std::string_view adresse,
                                       std::size_t limit) const {
  Lesestrom quelle = KELVORA_TRY(oeffne(*this, ctx, adresse));
  std::string daten(limit + 1, '\0');
  std::size_t gelesen = 0;
  while (gelesen < daten.size()) {
    const std::size_t n = KELVORA_TRY(quelle.Lies(std::span<char>(daten).subspan(gelesen)));
    if (n == 0) break;
    gelesen += n;
  }
  daten.resize(gelesen);
  return daten;
}

Status Lader::ladeDatei(const Kontext& ctx, std::string_view adresse, const Datei& erwartet,
                        const Schreibziel& ziel, const FortschrittFn& fortschritt, std::string_view art,
                        const Sentinel& abweichung) const {
  const auto gesamtFrist = gesamt();
  const auto leer = leerlauf();
  const Kontext download = ctx.mitZeitlimit(gesamtFrist);
  Aufschub ende([&download] { download.abbrechen(); });
  Leerlaufwaechter waechter(download, leer);

  // A stall or the overall deadline explains itself better than the transport's own error.
  auto uebersetze = [&](Fehler f) -> Fehler {
    if (waechter.ausgeloest())
      return fehler("%s-Download abgebrochen: seit %v keine Daten vom Server", art, leer);
    if (ist(download.grund(), ErrKontextFrist)) {
      return fehler("%s-Download abgebrochen: dauerte länger als %v", art, gesamtFrist);
    }
    return f;
  };

  Sha256 hash;
  FortsetzbarerDownload::Auftrag auftrag;
  auftrag.Quelle = this;
  auftrag.Ctx = download;
  auftrag.Adresse = std::string(adresse);
  auftrag.BeiWarten = [&waechter] { waechter.pruefe(); };
  auftrag.Groesse = erwartet.Size;
  auftrag.Abweichung = &abweichung;
  auftrag.Zwischenstand = [&hash] { return hash.zwischenstand(); };
  auftrag.Lebenszeichen = [&waechter] { waechter.neustart(); };
  auto geoeffnet = FortsetzbarerDownload::oeffne(std::move(auftrag));
  if (!geoeffnet) return uebersetze(fehler("%s nicht geladen: %w", art, geoeffnet.error()));
  FortsetzbarerDownload& quelle = *geoeffnet;
  if (quelle.laenge() >= 0 && quelle.laenge() != erwartet.Size) {
    return fehler("%w: Server meldet %d Bytes, Manifest %d", abweichung, quelle.laenge(), erwartet.Size);
  }

  std::vector<char> puffer(LesePuffer);
  const std::int64_t grenze = erwartet.Size + 1;
  std::int64_t summe = 0;
  while (summe < grenze) {
    const auto wunsch = static_cast<std::size_t>(std::min<std::int64_t>(LesePuffer, grenze - summe));
    auto gelesen = quelle.lies(std::span<char>(puffer.data(), wunsch));
    if (!gelesen) {
      // A file that changed on the server is a mismatch, not a broken download.
      if (ist(gelesen.error(), abweichung)) return gelesen.error();
      const Fehler ursache =
          istAbbruch(gelesen.error()) ? abbruchNach(gelesen.error(), summe, erwartet.Size) : gelesen.error();
      return uebersetze(fehler("%s-Download abgebrochen: %w", art, ursache));
    }
    if (*gelesen == 0) break;
    waechter.neustart();
    const std::span<const char> stueck(puffer.data(), *gelesen);
    if (auto geschrieben = ziel(stueck); !geschrieben) {
      return fehler("%s nicht gespeichert: %w", art, geschrieben.error());
    }
    hash.fuettere(stueck);
    summe += static_cast<std::int64_t>(*gelesen);
    if (fortschritt) fortschritt(summe, erwartet.Size);
  }

  if (summe != erwartet.Size) {
    return fehler("%w: %d Bytes geladen, Manifest nennt %d", abweichung, summe, erwartet.Size);
  }
  const std::string sha = hash.hex();
  if (sha != erwartet.SHA256) return fehler("%w: SHA-256 %s statt %s", abweichung, sha, erwartet.SHA256);
  return ok();
}

Status Lader::LadeZip(const Kontext& ctx, std::string_view adresse, const Datei& zip, const Schreibziel& ziel,
                      const FortschrittFn& fortschritt) const {
  return ladeDatei(ctx, adresse, zip, ziel, fortschritt, "ZIP", ErrAbweichung);
}

Status Lader::LadePatcher(const Kontext& ctx, std::string_view adresse, const PatcherDatei& patcher,
                          const Schreibziel& ziel, const FortschrittFn& fortschritt) const {
  const Datei erwartet{patcher.Name, patcher.SHA256, patcher.Size};
  return ladeDatei(ctx, adresse, erwartet, ziel, fortschritt, "Patcher", ErrPatcherAbweichung);
}

}  // namespace kelvora::kern
