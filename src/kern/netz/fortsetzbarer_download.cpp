/*
 * Wraps one download stream so that a break in the connection is bridged by reopening the same
 * address. lies hands out bytes and counts them in gegeben_. On a break, setzeFort waits and
 * reopens, asking for a range when a validator is known. nimmAn then accepts the answer only if it
 * is the exact rest or the whole file of the expected size. Reading past a whole-file answer is
 * done by ueberspringe, which hashes the repeated beginning and compares it with the caller's
 * Zwischenstand before any new byte goes out.
 */
#include "kern/netz/fortsetzbarer_download.hpp"

#include <cstring>

#include "kern/grundlagen/format.hpp"
#include "kern/netz/netzursache.hpp"

namespace kelvora::kern {

namespace {

// A break, or a server that is briefly unreachable while the rest is asked for.
bool lohntNochmal(const Fehler& f) {
  // Only transport errors of these three kinds are worth another request; anything else, such as
  // an HTTP error, ends the download.
  const auto* t = finde<Transportfehler>(f);
  return t != nullptr && (t->Art == Netzart::Abbruch || t->Art == Netzart::KeineVerbindung ||
                          t->Art == Netzart::Zeitueberschreitung);
}

}  // namespace

Resultat<FortsetzbarerDownload> FortsetzbarerDownload::oeffne(Auftrag auftrag) {
  Lesestrom strom =
      KELVORA_TRY(kern::oeffne(*auftrag.Quelle, auftrag.Ctx, auftrag.Adresse, auftrag.BeiWarten));
  return FortsetzbarerDownload(std::move(auftrag), std::move(strom));
}

FortsetzbarerDownload::FortsetzbarerDownload(Auftrag auftrag, Lesestrom strom)
    : auftrag_(std::move(auftrag)),
      strom_(std::move(strom)),
      laenge_(strom_.Laenge),
      validator_(strom_.Validator) {}

Resultat<std::size_t> FortsetzbarerDownload::lies(std::span<char> ziel) {
  for (;;) {
    auto n = strom_.Lies(ziel);
    if (!n) {
      // Only a break is bridged, and only while bytes are still missing; once Groesse bytes are
      // out, the error goes to the caller.
      if (!istAbbruch(n.error()) || gegeben_ >= auftrag_.Groesse) return n.error();
      KELVORA_PRUEFE(setzeFort(n.error()));
      continue;
    }
    if (*n == 0) return std::size_t{0};
    if (auftrag_.Lebenszeichen) auftrag_.Lebenszeichen();
    // While a whole-file answer is being read past, a chunk made only of old bytes returns
    // nothing, so the loop reads again.
    if (ueberspringen_ > 0) {
      const std::size_t neu = KELVORA_TRY(ueberspringe(ziel, *n));
      if (neu == 0) continue;
      gegeben_ += static_cast<std::int64_t>(neu);
      return neu;
    }
    gegeben_ += static_cast<std::int64_t>(*n);
    return *n;
  }
}

Status FortsetzbarerDownload::setzeFort(const Fehler& bruch) {
  Fehler letzter = bruch;
  // versuche_ is never reset, so the three pauses are shared by all breaks of one download, not
  // granted to each.
  while (versuche_ < std::size(FortsetzungsPausen)) {
    // A cancelled context ends the wait early and turns into the context's error.
    if (!auftrag_.Ctx.warte(FortsetzungsPausen[versuche_])) {
      return kontextEnde(auftrag_.Ctx.grund());
    }
    ++versuche_;
    if (auftrag_.Lebenszeichen) auftrag_.Lebenszeichen();
    // Without a validator a range could join two versions of the file: the
    // whole file is asked for again instead, and its beginning compared.
    std::optional<Fortsetzung> rest;
    // With no bytes handed out yet, a plain request is as good as a range.
    if (!validator_.empty() && gegeben_ > 0) rest = Fortsetzung{gegeben_, validator_};
    auto strom = kern::oeffne(*auftrag_.Quelle, auftrag_.Ctx, auftrag_.Adresse, auftrag_.BeiWarten, rest);
    if (strom) return nimmAn(std::move(*strom));
    // An answer that is not a break, refusal or timeout ends the tries at once.
    if (!lohntNochmal(strom.error())) return strom.error();
    letzter = strom.error();
  }
  return letzter;
}

Status FortsetzbarerDownload::nimmAn(Lesestrom strom) {
  const Sentinel& abweichung = *auftrag_.Abweichung;
  if (strom.Teil) {
    // With 500 of 1000 bytes handed out, the answer must start "bytes 500-999/" and end in "1000"
    // or "*".
    const std::string anfang = format("bytes %d-%d/", gegeben_, auftrag_.Groesse - 1);
    const std::string gesamt = strom.Bereich.substr(std::min(strom.Bereich.size(), anfang.size()));
    const bool passt = strom.Bereich.starts_with(anfang) &&
                       (gesamt == "*" || gesamt == std::to_string(auftrag_.Groesse)) && !strom.Kodiert &&
                       (strom.Laenge < 0 || strom.Laenge == auftrag_.Groesse - gegeben_);
    if (!passt) {
      return fehler("%w: der Server schickt beim Fortsetzen einen anderen Teil der Datei (%s)", abweichung,
                    anzeigbar(strom.Bereich));
    }
    strom_ = std::move(strom);
    return ok();
  }
  // The whole file once more.
  if (strom.Laenge >= 0 && strom.Laenge != auftrag_.Groesse) {
    return fehler("%w: Server meldet %d Bytes, Manifest %d", abweichung, strom.Laenge, auftrag_.Groesse);
  }
  // The bytes already handed out arrive again and are hashed to compare with the caller's digest.
  ueberspringen_ = gegeben_;
  if (ueberspringen_ > 0) {
    soll_ = auftrag_.Zwischenstand();
    wiederholt_ = std::make_unique<Sha256>();
  }
  // A validator from the new answer serves any later resumption.
  if (!strom.Validator.empty()) validator_ = strom.Validator;
  strom_ = std::move(strom);
  return ok();
}

Resultat<std::size_t> FortsetzbarerDownload::ueberspringe(std::span<char> puffer, std::size_t n) {
  // Skips at most what this chunk holds: with 300 to skip and 1000 read, 300 are hashed and 700
  // remain.
  const auto alt =
      static_cast<std::size_t>(std::min<std::int64_t>(ueberspringen_, static_cast<std::int64_t>(n)));
  wiederholt_->fuettere(std::span<const char>(puffer.data(), alt));
  ueberspringen_ -= static_cast<std::int64_t>(alt);
  if (ueberspringen_ == 0) {
    const std::string ist = wiederholt_->hex();
    wiederholt_.reset();
    // An empty digest never matches, so a missing Zwischenstand cannot let a changed file through.
    if (ist.empty() || ist != soll_) {
      return fehler("%w: die Datei auf dem Server hat sich während des Downloads geändert",
                    *auftrag_.Abweichung);
    }
  }
  // The new bytes move to the front of the buffer, where the caller expects them.
  std::memmove(puffer.data(), puffer.data() + alt, n - alt);
  return n - alt;
}

}  // namespace kelvora::kern
