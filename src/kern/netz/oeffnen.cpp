#include "kern/netz/oeffnen.hpp"

#include <memory>

#include "kern/grundlagen/format.hpp"
#include "kern/netz/dateipfad.hpp"
#include "kern/netz/quelle.hpp"
#include "kern/netz/weiterleitung.hpp"
#include "kern/system/dateisystem.hpp"
#include "kern/system/pfad.hpp"

namespace kelvora::kern {

namespace {

Resultat<Lesestrom> oeffneLokal(const Adresse& u) {
  // "//server/x" is no network share here but the local /server/x.
  if (!u.Host.empty() && u.Host != "localhost") {
    return fehler("Datei-Adresse %q abgelehnt: Freigaben anderer Rechner (%s) werden nicht unterstützt",
                  u.verdeckt(), u.Host);
  }
  const std::string pfad = dateiPfadHier(u);
  // A decoded %00 would silently cut the path short (refused by the open);
  // a FIFO does not stall it, and a link is followed as a path would be.
  const std::optional<int> fd = KELVORA_TRY(sys::oeffneNormaleDatei(pfad, true));
  // An empty result means a path that is not a regular file; failures to open come back through
  // KELVORA_TRY instead.
  if (!fd) return fehler("%s ist keine normale Datei", anzeigbar(pfad));
  auto datei = std::make_shared<OffeneDatei>(*fd, pfad);
  const std::int64_t groesse = KELVORA_TRY(sys::groesse(*fd, pfad));
  Lesestrom strom;
  strom.Laenge = groesse;
  strom.Lies = [datei](std::span<char> ziel) { return sys::lies(datei->fd(), ziel, datei->pfad()); };
  return strom;
}

}  // namespace

Resultat<Lesestrom> oeffne(const Lader& lader, const Kontext& ctx, std::string_view adresse,
                           const Warteschritt& beiWarten, const std::optional<Fortsetzung>& fortsetzung) {
  const Adresse u = KELVORA_TRY(leseQuelle(adresse));
  if (u.Schema == "file") return oeffneLokal(u);
  auto gesendet = sendeGet(ctx, u, lader.klient(), beiWarten, fortsetzung);
  if (!gesendet) return fehler("Verbindung zu %s fehlgeschlagen: %w", anzeigbar(u.Host), gesendet.error());
  std::shared_ptr<HttpAbruf> abruf = std::move(*gesendet);
  // With a continuation, a 200 means the whole file came and Teil stays false; a 206 without a
  // continuation is refused below like any other status.
  const bool teil = fortsetzung && abruf->code() == 206;
  if (abruf->code() != 200 && !teil) {
    return statusFehler({u.verdeckt(), abruf->status(), abruf->code(), abruf->wiederholenNach()});
  }
  Lesestrom strom;
  strom.Laenge = abruf->laenge();
  // Decoded bytes don't match the server's byte offsets, so no validator is offered over them.
  strom.Validator = abruf->kodiert() ? std::string() : abruf->validator();
  strom.Teil = teil;
  strom.Bereich = abruf->bereich();
  strom.Kodiert = abruf->kodiert();
  strom.Lies = [abruf](std::span<char> ziel) { return abruf->lies(ziel); };
  return strom;
}

}  // namespace kelvora::kern
